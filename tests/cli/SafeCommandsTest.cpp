// passwd and create: the new password twice, the safe re-keyed or made,
// and nothing changed when anything is wrong.
#include <filesystem>
#include <fstream>

#include "CliFixture.h"
#include "cli/Json.h"
#include "model/Field.h"

using namespace clitest;
namespace fs = std::filesystem;

namespace {

// One folder, "Email", with one card holding a single text field. It is enough content that the
// safe files exist and that `Files()` snapshots have something to compare.
const std::vector<FolderContent> kSafe = {
    {u"Email", 0, {{25, {{kFieldText, u"Site", u"Mail"}}, u""}}}};

}  // namespace

// `passwd` reads three stdin lines: the current password, then the new one twice.
TEST(CliPasswd, ReKeysTheSafeUnderTheNewPassword) {
    Device device;
    device.MakeSafe(u"pw", kSafe);
    // The index bytes are kept from before the change so they can be written back below.
    const std::string oldIndex = ReadBytes(device.SafeBase() + ".ind");
    // The new password is given as UTF-8 bytes on stdin. It is read back further down with the
    // same text as a UTF-16 literal.
    const CliRun run = device.Run({"passwd"}, "pw\nn\xC3\xA9w pw\nn\xC3\xA9w pw");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Changed the password.\n");
    // After the change the old password is refused with exit 1, the same code the wrong-password
    // case gets in the next test.
    EXPECT_EQ(device.Run({"list"}, "pw").code, 1);
    EXPECT_EQ(device.Read(u"n\u00e9w pw").size(), 1u);
    // A re-key: the old index no longer opens the data file.
    std::ofstream(device.SafeBase() + ".ind", std::ios::binary) << oldIndex;
    // Any non-zero exit counts: the old index with the old password must not open the re-keyed
    // data file.
    EXPECT_NE(device.Run({"list"}, "pw").code, 0);
}

TEST(CliPasswd, RefusesWithoutChangingAnything) {
    struct Case {
        const char* input;
        int code;
        const char* message;
    };
    // Four refusals: the two new copies differ, the new password is empty, stdin ends before the
    // second copy, and the current password is wrong. Only the last one exits 1; the rest exit 64.
    const Case cases[] = {
        {"pw\nnew\nother", 64, "differ"},
        {"pw\n\n\n", 64, "cannot be empty"},
        {"pw\nnew", 64, "standard input ended"},
        {"wrong\nnew\nnew", 1, "wrong password"},
    };
    Device device;
    device.MakeSafe(u"pw", kSafe);
    // One snapshot taken before any case. Comparing every case against it also proves that the
    // earlier cases left nothing behind.
    const auto files = device.Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const CliRun run = device.Run({"passwd"}, c.input);
        EXPECT_EQ(run.code, c.code);
        // The expected message only has to occur somewhere in stderr, so surrounding wording may
        // change.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(device.Files(), files);
    }
    // An extra operand is refused as a usage error without any stdin.
    EXPECT_EQ(device.Run({"passwd", "extra"}).code, 64);
}

TEST(CliCreate, MakesAnEmptySafeAndTheLanguageSetting) {
    Device device;
    // `create` takes no current password, only the new one twice.
    const CliRun run = device.Run({"create", "--language", "de"}, "new pw\nnew pw");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(fs::exists(device.SafeBase() + ".ind"));
    EXPECT_TRUE(device.Read(u"new pw").empty());  // no sample cards
    // The whole line is compared exactly, so any change to the report's wording breaks this check.
    // A new safe counts 1 record while holding no folders or cards.
    EXPECT_EQ(device.Run({"check"}, "new pw").out,
              "The safe is sound: 1 records, 0 folders, 0 cards.\n");
    // This is the value the setting holds after `--language de`. The run without `--language`
    // below leaves it at 0.
    EXPECT_EQ(device.ChosenLanguage(), 1031u);
    // The program's files came along: German template names work at once.
    EXPECT_TRUE(fs::exists(device.Folder() + "/Program Files/Zafora/loc_zf.0407"));
    // Creating a folder and a card from the "Website" template right after `create` shows the safe
    // opens and the program files are in place.
    ASSERT_EQ(device.Run({"mkdir", "Web"}, "new pw").code, 0);
    EXPECT_EQ(device.Run({"add", "Web", "Website", "--field", "Website=Shop"}, "new pw").code, 0);

    // Without --language the program asks at its next start; a device
    // folder that is not there yet is made private, as the program makes it.
    Device asks;
    // The device folder is removed so that `create` has to make it itself.
    fs::remove_all(asks.Folder());
    ASSERT_EQ(asks.Run({"create"}, "pw\npw").code, 0);
    EXPECT_EQ(asks.ChosenLanguage(), 0u);
    // Masking with `perms::all` compares only the nine rwx bits: owner read, write and execute,
    // and nothing for group or others.
    EXPECT_EQ(fs::status(asks.Folder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(asks.Run({"list"}, "pw").code, 0);
}

TEST(CliCreate, RefusesWithoutChangingAnything) {
    // This device never gets a safe, so after each refusal its file list must still be empty.
    Device empty;
    // Each tuple holds the arguments, the stdin text and the expected stderr fragment.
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
        // Every refusal here, an unknown language code included, exits 64.
        EXPECT_EQ(run.code, 64);
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        // An empty list shows a refused `create` writes no partial safe.
        EXPECT_TRUE(empty.Files().empty());
        EXPECT_EQ(empty.ChosenLanguage(), 0u);
    }
    Device full;
    full.MakeSafe(u"pw", kSafe);
    const auto files = full.Files();
    // The passwords match and the language is valid, so the only reason left to refuse is the
    // existing safe.
    const CliRun again = full.Run({"create", "--language", "fr"}, "x\nx");
    EXPECT_EQ(again.code, 64);
    EXPECT_NE(again.err.find("holds a safe already"), std::string::npos);
    EXPECT_EQ(full.Files(), files);
    // The refused run must not store the language either.
    EXPECT_EQ(full.ChosenLanguage(), 0u);
}

// An export of a safe of the current format carries what names its cards on
// every copy. Brought into an empty safe it is that safe again, byte for
// byte in its export; brought into another safe its cards are new ones.
TEST(CliJsonExport, CarriesIdentitiesStampsAndAttributesThroughAnEmptySafe) {
    Device device;
    device.MakeSafe(u"pw", kSafe);
    // The card is added with `Password=-` and a second stdin line. The export checks below expect
    // a password field of the secret kind.
    const CliRun added =
        device.Run({"add", "Email", "Web site", "--field", "Site=Shop", "--field", "Password=-"},
                   "pw\ns3cret");
    ASSERT_EQ(added.code, 0) << added.err;
    const CliRun first = device.Run({"export", "--format", "json"});
    ASSERT_EQ(first.code, 0) << first.err;
    const cli::JsonValue root = cli::ParseJson(first.out, "export");
    // Version 2 is the format written now; the earlier format's exports carry version 1.
    EXPECT_EQ(root.Find("version")->number, 2);
    EXPECT_EQ(root.Find("lineage")->text.size(), 32u);
    // These finds match the writer's exact layout: one space after each colon.
    EXPECT_NE(first.out.find("\"what\": \"password\""), std::string::npos);
    EXPECT_NE(first.out.find("\"kind\": \"secret\""), std::string::npos);

    Device empty;
    ASSERT_EQ(empty.Run({"create"}, "pw\npw").code, 0);
    const std::string file = empty.WriteFile("export.json", first.out);
    const CliRun imported = empty.Run({"import", "--format", "json", file});
    ASSERT_EQ(imported.code, 0) << imported.err;
    // Equal text means identities, stamps and lineage all survived the round trip through the
    // empty safe.
    EXPECT_EQ(empty.Run({"export", "--format", "json"}).out, first.out);

    // Into a safe that holds cards: the same values, new identities.
    Device other;
    other.MakeSafe(u"pw", kSafe);
    const std::string again = other.WriteFile("export.json", first.out);
    ASSERT_EQ(other.Run({"import", "--format", "json", again}).code, 0);
    const std::string mixed = other.Run({"export", "--format", "json"}).out;
    const cli::JsonValue mixedRoot = cli::ParseJson(mixed, "export");
    // The receiving safe keeps its own lineage rather than taking the imported one.
    EXPECT_NE(mixedRoot.Find("lineage")->text, root.Find("lineage")->text);
    const std::u16string firstId =
        root.Find("folders")->items[0].Find("cards")->items[0].Find("id")->text;
    // The identity is narrowed character by character, which keeps its value because identities
    // are hexadecimal digits.
    EXPECT_EQ(mixed.find(std::string(firstId.begin(), firstId.end())), std::string::npos);
}

TEST(CliJsonExport, DamagedVersion2MembersAreRefusedWithTheirLine) {
    struct Case {
        const char* what;
        std::string from, to;
        const char* message;
    };
    Device device;
    device.MakeSafe(u"pw", kSafe);
    const std::string good = device.Run({"export", "--format", "json"}).out;
    // 7 is the length of `"id": "`, so `id` indexes the first character of the first card's
    // identity value.
    const size_t id = good.find("\"id\": \"") + 7;
    // 14 is the length of `"nameStamp": "`, so `stamp` indexes the first character of the stamp
    // value.
    const size_t stamp = good.find("\"nameStamp\": \"") + 14;
    // The first 32 characters of the identity become "abc". The first 25 characters of the stamp
    // become zeros, which relies on its colon lying within them. An unknown value of `what` is
    // also tried.
    const Case cases[] = {
        {"short identity", good.substr(id, 32), "abc", "32 hexadecimal digits"},
        {"stamp without colon", good.substr(stamp, 25), std::string(25, '0'), "clock:replica"},
        {"unknown kind of value", "\"what\": \"other\"", "\"what\": \"colour\"",
         "unknown \"what\""},
    };
    Device target;
    // One created safe serves all cases, each compared with the same snapshot.
    ASSERT_EQ(target.Run({"create"}, "pw\npw").code, 0);
    const auto files = target.Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        const size_t at = bad.find(c.from);
        // A replacement that matched nothing would import the good export and test nothing, so the
        // case stops here.
        ASSERT_NE(at, std::string::npos);
        // Only the first occurrence is replaced, which is the first card's member.
        bad.replace(at, c.from.size(), c.to);
        const CliRun run =
            target.Run({"import", "--format", "json", target.WriteFile("bad.json", bad)});
        // Damaged input data exits 65, apart from the 64 used for usage errors.
        EXPECT_EQ(run.code, 65);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(target.Files(), files);
    }
}
