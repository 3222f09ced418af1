// zafora-cli sync DIR: this device's bundle written into a sync folder and
// the other devices' bundles there merged; whatever is refused changes
// neither the safe nor the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "CliFixture.h"
#include "TempFolder.h"
#include "model/ReplicaFile.h"
#include "model/sync/BundleFolder.h"
#include "model/sync/SyncRun.h"
#include "platform/system/ProgramLock.h"
#include "platform/system/Registry.h"
#include "platform/system/RegistryStore.h"
#include "shell/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using clitest::CliRun;
using clitest::CopySafe;
using clitest::Device;
using clitest::FolderContent;

// One folder holding the card "Mail" with a name and a password. The fixture changes the password
// on one device so the sync has something to carry.
const std::vector<FolderContent> kSafe = {
    {u"Work", 0, {{0, {{0, u"Name", u"Mail"}, {0, u"Password", u"old"}}, u""}}},
};

// The device's name in its settings, as the program's Settings keeps it.
void NameDevice(const Device& device, const std::u16string& name) {
    // Points the registry emulation at this device's file. The store is a single instance, so
    // later registry calls in the test process use this file until it is pointed elsewhere.
    platform::RegistryStore::Instance().SetFile(device.Folder() + "/registry.dat");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, nullptr, 0, 0, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    // The byte count includes the terminating NUL. For "desk" that is (4 + 1) × 2 = 10 bytes.
    ASSERT_EQ(RegSetValueEx(key, safesync::kDeviceNameSetting, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(name.c_str()),
                            static_cast<DWORD>((name.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The folder's files and their bytes.
std::map<std::string, std::string> Listing(const std::string& folder) {
    // Keyed by file name, so two listings compare without regard to directory order. Only the
    // folder's top level is read.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = clitest::ReadBytes(entry.path().string());
    return files;
}

// Two devices start from the same safe. `there` gets the name 'desk', a changed password field in
// "Mail" and a new folder "Travel", which is what a sync should carry to `here`.
class SyncCommand : public ::testing::Test {
protected:
    void SetUp() override {
        here.MakeSafe(u"pw", kSafe);
        CopySafe(here, there);
        // Only `there` is named, so 'desk' in `here`'s sync report can come only from `there`'s
        // bundle.
        NameDevice(there, u"desk");
        ASSERT_EQ(there.Run({"edit", "Work", "Mail", "--field", "Password=new"}).code, 0);
        ASSERT_EQ(there.Run({"mkdir", "Travel"}).code, 0);
    }
    std::string Dir() const { return sync.Path(); }

    Device here, there;
    testkit::TempFolder sync;
};

TEST_F(SyncCommand, TwoDevicesTakeEachOthersChangesThroughTheFolder) {
    // The folder is empty, so nothing is merged. `there` writes its first bundle and, as the next
    // lines check, a replica file beside the safe.
    const CliRun first = there.Run({"sync", Dir()});
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find("merged 0 bundles"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("wrote bundle 1 into"), std::string::npos) << first.out;
    ASSERT_EQ(Listing(Dir()).size(), 1u);
    EXPECT_TRUE(fs::exists(there.SafeBase() + ".rep")) << "the replica file, as the program's";

    // `here` merges that bundle: the new folder counts as created and the edited card as changed.
    // `here` then writes its own bundle, giving two files.
    const CliRun run = here.Run({"sync", Dir()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("changed card \"Mail\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("created folder \"Travel\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("merged 1 bundle: 1 created, 1 changed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("last seen: 'desk' "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(bundle 1)"), std::string::npos) << run.out;
    EXPECT_EQ(Listing(Dir()).size(), 2u);
    const CliRun shown = here.Run({"show", "Work", "Mail", "--show-secrets"});
    EXPECT_NE(shown.out.find("new"), std::string::npos) << shown.out;

    // Nothing new: the bundle is skipped, and nothing is written.
    const auto files = here.Files();
    const auto listing = Listing(Dir());
    // The only bundle from another device was merged already, and `here` has changed nothing since
    // its own bundle, so both the safe and the folder stay byte-identical.
    const CliRun again = here.Run({"sync", Dir()});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("skipped 1 bundle not newer"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("nothing new to write"), std::string::npos) << again.out;
    EXPECT_EQ(here.Files(), files);
    EXPECT_EQ(Listing(Dir()), listing);
    // The other device takes this one's bundle; it holds nothing new for it.
    const CliRun back = there.Run({"sync", Dir()});
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_NE(back.out.find("merged 1 bundle: 0 created, 0 changed"), std::string::npos)
        << back.out;
    EXPECT_NE(back.out.find("nothing new to write"), std::string::npos) << back.out;

    // A sync folder that holds the device folder: warned about.
    const CliRun around = here.Run({"sync", fs::path(here.Folder()).parent_path().string()});
    EXPECT_EQ(around.code, 0) << around.err;
    EXPECT_NE(around.err.find("lies inside"), std::string::npos) << around.err;
    EXPECT_EQ(run.err.find("lies inside"), std::string::npos) << run.err;
}

TEST_F(SyncCommand, RefusalsChangeNeitherTheSafeNorTheFolder) {
    // After this, the sync folder holds exactly one bundle, the one each refusal case must leave
    // alone.
    ASSERT_EQ(there.Run({"sync", Dir()}).code, 0);
    Device earlier;
    for (const char* ext : {".ind", ".dat"})
        fs::copy_file(std::string(TEST_DATA_DIR) + "/oldscheme/Safe" + ext,
                      earlier.SafeBase() + ext);
    // A folder where our bundle cannot be written: its temporary name is taken.
    testkit::TempFolder locked;
    // The replica is read from `there`'s replica file so the blocking name matches the bundle
    // `there` would write.
    const std::string rep = clitest::ReadBytes(there.SafeBase() + ".rep");
    const auto replica =
        ReplicaFile::Decode(reinterpret_cast<const uint8_t*>(rep.data()), rep.size());
    ASSERT_TRUE(replica);
    fs::create_directory(locked.Path() + "/." + safesync::BundleName(replica->replica) + ".tmp");
    struct Case {
        const char* what;
        const Device* device;
        std::string dir;
        std::string input;
        int code;
        std::string says;
    };
    // The exit codes tried are 64 for usage errors, 1 for a wrong password, 2 for an old-format
    // safe and 74 for a folder that cannot be written.
    const std::vector<Case> cases = {
        {"no such folder", &here, Dir() + "/none", "pw", 64, "is not a folder"},
        {"the device folder", &here, here.Folder(), "pw", 64, "is the device folder"},
        {"a wrong password", &here, Dir(), "wrong", 1, "wrong password"},
        {"no password", &here, Dir(), "", 64, "no password given"},
        {"an old-format safe", &earlier, Dir(), "pw", 2, "open it once in zafora"},
        {"a folder that cannot be written", &there, locked.Path(), "pw", 74,
         "cannot be read or written"},
    };
    for (const Case& c : cases) {
        // The shared sync folder is listed for every case, even those aimed elsewhere, to show a
        // refusal never touches it.
        const auto files = c.device->Files();
        const auto listing = Listing(Dir());
        const CliRun run = c.device->Run({"sync", c.dir}, c.input);
        EXPECT_EQ(run.code, c.code) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(c.device->Files(), files) << c.what;
        EXPECT_EQ(Listing(Dir()), listing) << c.what;
    }

    // A program holding the safe: exit 3 before the password is read.
    const std::string lock = platform::ProgramLock::PathFor(here.Folder());
    // An exclusive non-blocking `flock` on the program's lock file stands in for a running program
    // holding the safe.
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const auto files = here.Files();
    const CliRun run = here.Run({"sync", Dir()});
    // The lock is released only after the run, so the whole run saw it held.
    close(fd);
    EXPECT_EQ(run.code, 3) << run.err;
    // `askedPassword` false shows the lock check happens before stdin is read.
    EXPECT_FALSE(run.askedPassword);
    EXPECT_EQ(here.Files(), files);
    // Only `there`'s earlier bundle is present: `here` wrote nothing.
    EXPECT_EQ(Listing(Dir()).size(), 1u);
}

// A new password on the other device: its key is taken with line 2, and
// this safe keeps its own password.
TEST_F(SyncCommand, TheOtherDevicesNewPasswordIsTheSecondLine) {
    ASSERT_EQ(there.Run({"passwd"}, "pw\nother\nother").code, 0);
    // `there`'s bundle is now sealed with the key that belongs to its new password.
    ASSERT_EQ(there.Run({"sync", Dir()}, "other").code, 0);

    // With only its own password, `here` skips the sealed bundle yet still exits 0.
    const CliRun without = here.Run({"sync", Dir()}, "pw");
    ASSERT_EQ(without.code, 0) << without.err;
    EXPECT_NE(without.out.find("skipped 1 bundle sealed with a key this safe does not hold"),
              std::string::npos)
        << without.out;
    EXPECT_NE(without.out.find("merged 0 bundles"), std::string::npos) << without.out;

    // The second stdin line is the other device's new password, used to open its bundle.
    const CliRun run = here.Run({"sync", Dir()}, "pw\nother");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("merged 1 bundle"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("took the newer sync key"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("The password was changed on 'desk' on "), std::string::npos) << run.out;
    EXPECT_EQ(here.Run({"list"}, "pw").code, 0) << "this safe keeps its password";
    // The other device reads this one's bundle, sealed with its key now.
    const CliRun back = there.Run({"sync", Dir()}, "other");
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_NE(back.out.find("merged 1 bundle"), std::string::npos) << back.out;
    EXPECT_EQ(back.out.find("skipped"), std::string::npos) << back.out;
}

}  // namespace
