// deleted and undelete: what rm and rmdir deleted, listed with short ids and
// put back; history and restore: a card's versions listed and one restored.
// Every refusal changes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "CliFixture.h"
#include "model/Field.h"

using namespace clitest;

namespace {

// Two folders with one card each, so deleting the card leaves Email empty and deleting Bank takes
// its card with it.
const std::vector<FolderContent> kSafe = {
    {u"Email", 3, {{25, {{kFieldText, u"Site", u"Mail"}}, u""}}},
    {u"Bank", 0, {{25, {{kFieldText, u"Site", u"Visa"}}, u""}}},
};

// The id of the listed line that holds text.
std::string IdOf(const std::string& listing, const std::string& text) {
    // Finds the first occurrence of text, goes back to the start of its line and returns
    // everything up to the first space, which is the id; gives an empty string if text is absent.
    const size_t at = listing.find(text);
    if (at == std::string::npos)
        return "";
    const size_t start = listing.rfind('\n', at);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return listing.substr(from, listing.find(' ', from) - from);
}

TEST(CliDeleted, ListsWithIdsAndPutsBack) {
    Device device;
    device.MakeSafe(u"pw", kSafe);
    ASSERT_EQ(device.Run({"rm", "Email", "Mail"}).code, 0);
    // Bank still holds a card, so rmdir needs --force.
    ASSERT_EQ(device.Run({"rmdir", "Bank", "--force"}).code, 0);
    const CliRun listed = device.Run({"deleted"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    // Each line has an eight-digit hex id, the kind, what was deleted and the date; the folder
    // line comes before the card line.
    EXPECT_THAT(
        listed.out,
        testing::MatchesRegex("[0-9a-f]{8}  folder  \"Bank\", 1 card, deleted [-0-9]{10}\n"
                              "[0-9a-f]{8}  card    \"Mail\" in \"Email\", deleted [-0-9]{10}\n"));
    const std::string mail = IdOf(listed.out, "\"Mail\"");
    const std::string bank = IdOf(listed.out, "\"Bank\"");

    // Refusals: each exits 64 and leaves the files as they were.
    const auto files = device.Files();
    struct Refusal {
        std::vector<std::string> args;
        const char* message;
    } refusals[] = {
        {{"undelete", "abc"}, "8 to 32 hex digits"},
        {{"undelete", "zzzzzzzz"}, "8 to 32 hex digits"},
        {{"undelete", "00000000"}, "nothing deleted has the id"},
    };
    for (const Refusal& r : refusals) {
        const CliRun run = device.Run(r.args);
        EXPECT_EQ(run.code, 64) << r.args[1];
        EXPECT_THAT(run.err, testing::HasSubstr(r.message)) << r.args[1];
        EXPECT_EQ(device.Files(), files) << r.args[1];
    }
    // A folder BANK makes the name of the deleted Bank taken, so the names clash without regard to
    // case, and undelete refuses with 64.
    ASSERT_EQ(device.Run({"mkdir", "BANK"}).code, 0);
    const CliRun taken = device.Run({"undelete", bank});
    EXPECT_EQ(taken.code, 64);
    EXPECT_THAT(taken.err, testing::HasSubstr("rename it first"));
    ASSERT_EQ(device.Run({"rmdir", "BANK"}).code, 0);

    // Upper case as well; the card goes back into its folder.
    std::string upper = mail;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(device.Run({"undelete", upper}).out, "Restored the card \"Mail\".\n");
    EXPECT_EQ(device.Run({"undelete", bank}).out, "Restored the folder \"Bank\".\n");
    const auto folders = device.Read(u"pw");
    ASSERT_NE(FolderNamed(folders, u"Bank"), nullptr);
    EXPECT_EQ(FolderNamed(folders, u"Bank")->cards.size(), 1u);
    EXPECT_EQ(FolderNamed(folders, u"Email")->cards.size(), 1u);
    // The folder BANK, made and deleted in between, is now listed among the deleted.
    EXPECT_THAT(device.Run({"deleted"}).out, testing::HasSubstr("\"BANK\""))
        << "the folder made and deleted meanwhile";
}

TEST(CliHistory, ListsVersionsAndRestoresOne) {
    Device device;
    device.MakeSafe(u"pw", kSafe);
    // A card that was never changed has no versions, so history prints nothing.
    EXPECT_EQ(device.Run({"history", "Email", "Mail"}).out, "") << "no versions yet";
    ASSERT_EQ(device.Run({"edit", "Email", "Mail", "--field", "Site=Post"}).code, 0);
    ASSERT_EQ(device.Run({"mv", "Email", "Post", "Bank"}).code, 0);
    const CliRun listed = device.Run({"history", "Bank", "Post"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    // The edit and the move each make a version; the newest, the move, is numbered 1.
    EXPECT_THAT(listed.out, testing::MatchesRegex("1  [-0-9]{10} [0-9:]{5}  moved\n"
                                                  "2  [-0-9]{10} [0-9:]{5}  \"Site\" changed\n"));

    const auto files = device.Files();
    // With two versions, only 1 and 2 are accepted; 0 and 3 are refused without touching the
    // files.
    for (const char* version : {"0", "3"}) {
        const CliRun refused = device.Run({"restore", "Bank", "Post", "--version", version});
        EXPECT_EQ(refused.code, 64) << version;
        EXPECT_THAT(refused.err, testing::HasSubstr("--version takes 1 to 2")) << version;
        EXPECT_EQ(device.Files(), files) << version;
    }
    EXPECT_EQ(device.Run({"restore", "Bank", "Post"}).code, 64) << "--version is required";

    // Before version 2: the first value, in the first folder.
    EXPECT_EQ(device.Run({"restore", "Bank", "Post", "--version", "2"}).out,
              "Restored \"Post\" as it was before version 2.\n");
    // The card is back in Email with its first value Mail, the state before the edit and the move.
    const auto folders = device.Read(u"pw");
    ASSERT_EQ(FolderNamed(folders, u"Email")->cards.size(), 1u);
    EXPECT_EQ(std::get<2>(FolderNamed(folders, u"Email")->cards[0].fields[0]), u"Mail");
    // The state the restore replaced is the newest version: nothing is lost.
    const std::string after = device.Run({"history", "Email", "Mail"}).out;
    // Two earlier versions plus the one the restore replaced.
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 3) << after;
}

}  // namespace
