// passwd and create: the new password twice, the safe re-keyed or made,
// and nothing changed when anything is wrong.
#include <filesystem>
#include <fstream>

#include "CliFixture.h"
#include "model/Field.h"

using namespace clitest;
namespace fs = std::filesystem;

namespace {

const std::vector<FolderContent> kSafe = {
    {u"Email", 0, {{25, {{kFieldText, u"Site", u"Mail"}}, u""}}}};

}  // namespace

TEST(CliPasswd, ReKeysTheSafeUnderTheNewPassword) {
    Device device;
    device.MakeSafe(u"pw", kSafe);
    const std::string oldIndex = ReadBytes(device.SafeBase() + ".ind");
    const CliRun run = device.Run({"passwd"}, "pw\nn\xC3\xA9w pw\nn\xC3\xA9w pw");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Changed the password.\n");
    EXPECT_EQ(device.Run({"list"}, "pw").code, 1);
    EXPECT_EQ(device.Read(u"n\u00e9w pw").size(), 1u);
    // A re-key: the old index no longer opens the data file.
    std::ofstream(device.SafeBase() + ".ind", std::ios::binary) << oldIndex;
    EXPECT_NE(device.Run({"list"}, "pw").code, 0);
}

TEST(CliPasswd, RefusesWithoutChangingAnything) {
    struct Case {
        const char* input;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"pw\nnew\nother", 64, "differ"},
        {"pw\n\n\n", 64, "cannot be empty"},
        {"pw\nnew", 64, "standard input ended"},
        {"wrong\nnew\nnew", 1, "wrong password"},
    };
    Device device;
    device.MakeSafe(u"pw", kSafe);
    const auto files = device.Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const CliRun run = device.Run({"passwd"}, c.input);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(device.Files(), files);
    }
    EXPECT_EQ(device.Run({"passwd", "extra"}).code, 64);
}

TEST(CliCreate, MakesAnEmptySafeAndTheLanguageSetting) {
    Device device;
    const CliRun run = device.Run({"create", "--language", "de"}, "new pw\nnew pw");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(fs::exists(device.SafeBase() + ".ind"));
    EXPECT_TRUE(device.Read(u"new pw").empty());  // no sample cards
    EXPECT_EQ(device.Run({"check"}, "new pw").out,
              "The safe is sound: 1 records, 0 folders, 0 cards.\n");
    EXPECT_EQ(device.ChosenLanguage(), 1031u);
    // The program's files came along: German template names work at once.
    EXPECT_TRUE(fs::exists(device.Folder() + "/Program Files/Zafora/loc_zf.0407"));
    ASSERT_EQ(device.Run({"mkdir", "Web"}, "new pw").code, 0);
    EXPECT_EQ(device.Run({"add", "Web", "Website", "--field", "Website=Shop"}, "new pw").code, 0);

    // Without --language the program asks at its next start; a device
    // folder that is not there yet is made private, as the program makes it.
    Device asks;
    fs::remove_all(asks.Folder());
    ASSERT_EQ(asks.Run({"create"}, "pw\npw").code, 0);
    EXPECT_EQ(asks.ChosenLanguage(), 0u);
    EXPECT_EQ(fs::status(asks.Folder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(asks.Run({"list"}, "pw").code, 0);
}

TEST(CliCreate, RefusesWithoutChangingAnything) {
    Device empty;
    for (const auto& [args, input, message] :
         std::vector<std::tuple<std::vector<std::string>, std::string, std::string>>{
             {{"create"}, "a\nb", "differ"},
             {{"create"}, "\n\n", "cannot be empty"},
             {{"create"}, "a", "standard input ended"},
             {{"create", "--language", "xx"}, "a\na", "en, de, fr, es or ru"},
             {{"create", "extra"}, "a\na", "operands"},
         }) {
        SCOPED_TRACE(input);
        const CliRun run = empty.Run(args, input);
        EXPECT_EQ(run.code, 64);
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_TRUE(empty.Files().empty());
        EXPECT_EQ(empty.ChosenLanguage(), 0u);
    }
    Device full;
    full.MakeSafe(u"pw", kSafe);
    const auto files = full.Files();
    const CliRun again = full.Run({"create", "--language", "fr"}, "x\nx");
    EXPECT_EQ(again.code, 64);
    EXPECT_NE(again.err.find("holds a safe already"), std::string::npos);
    EXPECT_EQ(full.Files(), files);
    EXPECT_EQ(full.ChosenLanguage(), 0u);
}
