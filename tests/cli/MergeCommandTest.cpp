// zafora-cli merge: another device folder's copy of the safe brought into
// this one; the other is only read, and whatever is refused writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "CliFixture.h"
#include "platform/system/ProgramLock.h"

namespace {

namespace fs = std::filesystem;
using clitest::CliRun;
using clitest::CopySafe;
using clitest::Device;
using clitest::FolderContent;

const std::vector<FolderContent> kSafe = {
    {u"Work", 0, {{0, {{0, u"Name", u"Mail"}, {0, u"Password", u"old"}}, u""}}},
};

class MergeCommand : public ::testing::Test {
protected:
    void SetUp() override {
        here.MakeSafe(u"pw", kSafe);
        CopySafe(here, there);
        ASSERT_EQ(there.Run({"edit", "Work", "Mail", "--field", "Password=new"}).code, 0);
        ASSERT_EQ(there.Run({"mkdir", "Travel"}).code, 0);
    }

    Device here, there;
};

// Snapshot of the other device folder taken before the merge, so the merge can be shown to have
// only read it.
TEST_F(MergeCommand, BringsTheOtherCopysChangesAndLeavesItUntouched) {
    const auto theirs = there.Files();
    const CliRun run = here.Run({"merge", there.Folder()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("changed card \"Mail\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("created folder \"Travel\""), std::string::npos) << run.out;
    // Travel is the one created and Mail's new password the one changed. The summary goes on past
    // "restored, ", so only its start is matched.
    EXPECT_NE(run.out.find("merged: 1 created, 1 changed, 0 moved, 0 deleted, 0 restored, "),
              std::string::npos)
        << run.out;
    // An edit on one side only is no conflict: its history version tells.
    EXPECT_EQ(run.out.find("marked card"), std::string::npos) << run.out;
    // The other folder's files compare equal to the snapshot, so the merge wrote nothing there.
    EXPECT_EQ(there.Files(), theirs);
    const CliRun shown = here.Run({"show", "Work", "Mail", "--show-secrets"});
    EXPECT_NE(shown.out.find("new"), std::string::npos) << shown.out;
    // Once merged, nothing is left to merge.
    const auto files = here.Files();
    // A second merge from the same folder must report nothing to merge and leave this device's
    // files exactly as the first merge left them.
    const CliRun again = here.Run({"merge", there.Folder()});
    EXPECT_EQ(again.code, 0);
    EXPECT_NE(again.out.find("nothing to merge"), std::string::npos) << again.out;
    EXPECT_EQ(here.Files(), files);
}

// A merge written as a new safe is switched in by renames; one cut short
// after the old index was set aside (no index left in place) is completed
// by the next command, as the program's start completes it.
TEST_F(MergeCommand, ASwitchCutShortIsCompletedByTheNextCommand) {
    // SafeBase is the safe's path without an extension; ".ind" and ".dat" are appended to reach
    // its two files.
    const std::string base = here.SafeBase();
    for (const char* ext : {".ind", ".dat"}) {
        // The other device's safe, which already holds the new password and Travel, is put where a
        // finished merge leaves its new safe, under the base name plus "Repaired".
        fs::copy_file(there.SafeBase() + ext, base + "Repaired" + ext);
    }
    // With the index renamed aside, no index is left at the base path, which is the state a switch
    // reaches between setting the old index aside and renaming the new one in.
    fs::rename(base + ".ind", base + ".ind.set-aside");
    const CliRun shown = here.Run({"show", "Work", "Mail", "--show-secrets"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    EXPECT_NE(shown.out.find("new"), std::string::npos)
        << "the new safe is in place: " << shown.out;
    // Completing the switch takes the Repaired files away, so neither may still exist.
    EXPECT_FALSE(fs::exists(base + "Repaired.ind"));
    EXPECT_FALSE(fs::exists(base + "Repaired.dat"));
    EXPECT_NE(here.Run({"list"}).out.find("Travel"), std::string::npos);
}

TEST_F(MergeCommand, ADryRunPrintsTheSameAndWritesNothing) {
    const auto files = here.Files();
    // With --dry-run the same per-card lines are printed, but the summary starts with "would
    // merge:" instead of "merged:", and the file snapshot must still match.
    const CliRun run = here.Run({"merge", there.Folder(), "--dry-run"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("changed card \"Mail\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("would merge: 1 created"), std::string::npos) << run.out;
    EXPECT_EQ(here.Files(), files);
}

TEST_F(MergeCommand, ConflictingEditsAreMarked) {
    // This device also edits Mail's password, to "mine", so both sides changed the card since
    // their common version. The merge still exits 0 but reports the card as marked.
    ASSERT_EQ(here.Run({"edit", "Work", "Mail", "--field", "Password=mine"}).code, 0);
    const CliRun run = here.Run({"merge", there.Folder()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("marked card \"Mail\": changed on two devices"), std::string::npos)
        << run.out;
}

// Line 1 is this safe's password; line 2 the other's, read only when line 1
// does not open it.
TEST_F(MergeCommand, TheOtherSafesPasswordIsTheSecondLineWhenItDiffers) {
    // passwd on the other device reads the old password and then the new one twice, so after this
    // the two safes open with different passwords.
    ASSERT_EQ(there.Run({"passwd"}, "pw\nother\nother").code, 0);
    struct Case {
        const char* input;
        int code;
    };
    // Each case exits 1 and writes nothing. "pw" alone gives no second line for the other safe.
    // "pw\nwrong" gives a wrong second line. "wrong\nother" fails on the first line, even though
    // its second line would open the other safe.
    for (const Case& c : {Case{"pw", 1}, Case{"pw\nwrong", 1}, Case{"wrong\nother", 1}}) {
        const auto files = here.Files();
        const CliRun run = here.Run({"merge", there.Folder()}, c.input);
        EXPECT_EQ(run.code, c.code) << c.input << ": " << run.err;
        EXPECT_EQ(here.Files(), files) << c.input;
    }
    // Only this safe's password followed by the other's lets the merge through.
    EXPECT_EQ(here.Run({"merge", there.Folder()}, "pw\nother").code, 0);
}

TEST_F(MergeCommand, AProgramHoldingTheOtherSafeEndsItWithThree) {
    // An exclusive, non-blocking flock on the other folder's program lock file holds it as a
    // running program does. O_CLOEXEC keeps the descriptor out of any process that Run starts.
    const std::string lock = platform::ProgramLock::PathFor(there.Folder());
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const auto files = here.Files();
    const CliRun run = here.Run({"merge", there.Folder()});
    // The lock is released only after the merge has run, so the merge meets it throughout.
    close(fd);
    EXPECT_EQ(run.code, 3) << run.err;
    // Exit code 3 comes before any password prompt, and nothing is written.
    EXPECT_FALSE(run.askedPassword);
    EXPECT_EQ(here.Files(), files);
}

TEST(MergeCommandRefusal, RefusesWhatIsNoCopyOfThisSafeAndWritesNothing) {
    Device here;
    here.MakeSafe(u"pw", kSafe);
    // "unrelated" gets its own safe with the same content and password, and it must still be
    // refused. "earlier" gets safe files from the oldscheme test data. "empty" holds no safe at
    // all.
    Device unrelated, earlier, empty;
    unrelated.MakeSafe(u"pw", kSafe);
    for (const char* ext : {".ind", ".dat"})
        fs::copy_file(std::string(TEST_DATA_DIR) + "/oldscheme/Safe" + ext,
                      earlier.SafeBase() + ext);
    struct Case {
        std::string folder;
        int code;
        std::string says;
    };
    // Exit code 2 means the folder was found but its safe can't be merged. Exit code 64 means the
    // operand itself is wrong: this device's own folder, or a path that is no device folder. Each
    // case's error text must contain the phrase given.
    const std::vector<Case> cases = {
        {unrelated.Folder(), 2, "another safe, not a copy of this one"},
        {earlier.Folder(), 2, "open it once in zafora on that device"},
        {empty.Folder(), 2, "no safe in the device folder"},
        {here.Folder(), 64, "is this device folder"},
        {here.Folder() + "/no such folder", 64, "is not a device folder"},
    };
    for (const Case& c : cases) {
        const auto files = here.Files();
        const CliRun run = here.Run({"merge", c.folder});
        EXPECT_EQ(run.code, c.code) << c.folder << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(here.Files(), files) << c.folder;
    }
}

}  // namespace
