// export --with-history and its import: an empty safe gets the exported safe
// back whole, a copy of the same safe merges it, another safe takes its
// cards as new ones; a damaged or hostile file writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "cli/Exporters.h"
#include "cli/Json.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/MetaRecord.h"

namespace {

namespace fs = std::filesystem;
using clitest::CliRun;
using clitest::CopySafe;
using clitest::Device;
using clitest::FolderContent;

// Work holds three cards, Mail with a password, Bank with a PIN and Shop with a note; Old holds
// one card, Club.
const std::vector<FolderContent> kSafe = {
    {u"Work",
     0,
     {{0, {{0, u"Name", u"Mail"}, {0, u"Password", u"old"}}, u""},
      {0, {{0, u"Name", u"Bank"}, {0, u"PIN", u"1111"}}, u""},
      {0, {{0, u"Name", u"Shop"}}, u"a note"}}},
    {u"Old", 0, {{0, {{0, u"Name", u"Club"}}, u""}}},
};

// Runs a JSON export, with --with-history unless history is false, expects success and returns
// what it printed.
std::string Export(const Device& device, bool history = true) {
    std::vector<std::string> args = {"export", "--format", "json"};
    if (history)
        args.push_back("--with-history");
    const CliRun run = device.Run(args);
    EXPECT_EQ(run.code, 0) << run.err;
    return run.out;
}

// The identity of the live card whose first value is title.
std::string CardId(const std::string& json, const std::u16string& title) {
    const cli::JsonValue root = cli::ParseJson(json, "export");
    for (const cli::JsonValue& folder : root.Find("folders")->items)
        for (const cli::JsonValue& card : folder.Find("cards")->items)
            if (card.Find("fields")->items.at(0).Find("value")->text == title) {
                // The id is hex text, so narrowing each UTF-16 unit to a char keeps it intact.
                const std::u16string& id = card.Find("id")->text;
                return std::string(id.begin(), id.end());
            }
    ADD_FAILURE() << "no card of that title";
    return {};
}

// Returns the first capture group of the first match, or an empty string; the test fails if
// nothing matches.
std::string FirstMatch(const std::string& text, const std::string& pattern) {
    std::smatch match;
    EXPECT_TRUE(std::regex_search(text, match, std::regex(pattern))) << pattern;
    return match.size() > 1 ? match[1].str() : std::string();
}

// Replaces only the first occurrence; when from is absent the assertion fails and the text is left
// as it was.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Two copies of one safe edited apart and merged: "here" holds versions of
// Mail (one a merge's losing version, so Mail is marked), a deleted card
// (Shop) and a deleted folder (Old, with Club).
class WithHistory : public ::testing::Test {
protected:
    // Mail's password goes old, then first; the copy then takes theirs, this safe mine, and the
    // merge of the copy keeps mine current with theirs as a losing version, which marks Mail as
    // changed on two devices.
    void SetUp() override {
        here.MakeSafe(u"pw", kSafe);
        ASSERT_EQ(here.Run({"edit", "Work", "Mail", "--field", "Password=first"}).code, 0);
        CopySafe(here, there);
        ASSERT_EQ(there.Run({"edit", "Work", "Mail", "--field", "Password=theirs"}).code, 0);
        ASSERT_EQ(here.Run({"edit", "Work", "Mail", "--field", "Password=mine"}).code, 0);
        ASSERT_EQ(here.Run({"merge", there.Folder()}).code, 0);
    }

    Device here, there;
};

TEST_F(WithHistory, AnEmptySafeGetsEverythingBackAndExportsTheSameFile) {
    // Shop and Old are deleted so that the export holds deleted cards and a deleted folder.
    ASSERT_EQ(here.Run({"rm", "Work", "Shop"}).code, 0);
    ASSERT_EQ(here.Run({"rmdir", "Old", "--force"}).code, 0);
    std::string json = Export(here);
    const std::string mail = CardId(json, u"Mail");
    EXPECT_NE(json.find("\"changedOnTwoDevices\": [\"" + mail + "\"]"), std::string::npos) << json;
    // A version with flags 1 is the merge's losing one.
    EXPECT_NE(json.find("\"flags\": 1"), std::string::npos) << "the merge's losing version";
    EXPECT_NE(json.find("\"theirs\""), std::string::npos);
    EXPECT_NE(json.find("\"first\""), std::string::npos);
    EXPECT_NE(json.find("\"deletedFrom\""), std::string::npos) << "Shop and Club";
    EXPECT_NE(json.find("{\"name\": \"Old\""), std::string::npos);
    // What only a purge, another device or a later build makes: entries of
    // the deletions record, a folder alias, a don't-warn flag and an unknown
    // attribute, as the writer lays them out.
    const std::string stamp = FirstMatch(json, "\"nameStamp\": \"([0-9a-f:]+)\"");
    // Adds one deletion of kind "card" and one with the numeric kind 7, laid out as the writer
    // lays them out, so that a re-export can match the edited text byte for byte.
    Replace(json, "\"deletions\": []",
            "\"deletions\": [\n    {\"id\": \"0000000000000000000000000000a001\", \"kind\": "
            "\"card\", \"stamp\": \"" +
                stamp +
                "\"},\n    {\"id\": \"0000000000000000000000000000a002\", \"kind\": 7, "
                "\"stamp\": \"" +
                stamp + "\"}\n  ]");
    Replace(json, "\"folderAliases\": []",
            "\"folderAliases\": [\n    {\"alias\": \"ffffffffffffffffffffffffffffffff\", "
            "\"survivor\": \"00000000000000000000000000000001\"}\n  ]");
    // Adds an unknown attribute, tag 9 with two bytes, to the first field whose attributes end
    // this way.
    Replace(json, "\"input\": \"text\", \"flags\": 0}",
            "\"input\": \"text\", \"flags\": 0, \"unknown\": [{\"tag\": 9, \"bytes\": \"00ff\"}]}");
    Replace(json, "\"doNotWarn\": []",
            "\"doNotWarn\": [{\"card\": \"" + mail + "\", \"flags\": 1}]");

    Device empty;
    // Import restores into an empty safe only its live cards, Mail and Bank in Work, as 2 cards in
    // 1 folder.
    empty.MakeSafe(u"pw", {});
    const std::string file = empty.WriteFile("history.json", json);
    const CliRun run = empty.Run({"import", "--format", "json", file});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Restored 2 cards into 1 folders"), std::string::npos) << run.out;
    // The restored safe exports exactly the edited file, so every added entry was kept.
    EXPECT_EQ(Export(empty), json);
    // The restored safe is that safe again: the other copy merges with it.
    EXPECT_EQ(empty.Run({"merge", there.Folder()}).code, 0);
    // Restored once, the file has nothing more to give.
    const auto files = empty.Files();
    const CliRun again = empty.Run({"import", "--format", "json", file});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("nothing to import"), std::string::npos) << again.out;
    EXPECT_EQ(empty.Files(), files);
}

TEST_F(WithHistory, ACopyOfTheSameSafeMergesTheFile) {
    // The file: the other copy after its own changes.
    ASSERT_EQ(there.Run({"edit", "Work", "Bank", "--field", "PIN=2222"}).code, 0);
    ASSERT_EQ(here.Run({"edit", "Work", "Bank", "--field", "PIN=3333"}).code, 0);
    ASSERT_EQ(there.Run({"rm", "Work", "Shop"}).code, 0);
    // The file is the other copy's history export, written into this device's folder.
    const std::string file = here.WriteFile("there.json", Export(there));
    // Changed here after the file was made: kept.
    ASSERT_EQ(here.Run({"edit", "Old", "Club", "--note", "after"}).code, 0);

    const CliRun run = here.Run({"import", "--format", "json", file});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("deleted card \"Shop\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("marked card \"Bank\": changed on two devices"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("merged: "), std::string::npos) << run.out;
    const std::string after = Export(here);
    EXPECT_NE(after.find("\"note\": \"after\""), std::string::npos);
    // Both PINs remain, one current and one in history.
    EXPECT_NE(after.find("\"2222\""), std::string::npos) << "one PIN current, one in history";
    EXPECT_NE(after.find("\"3333\""), std::string::npos);
    // Captures what is inside the changedOnTwoDevices list, which must now name Bank.
    const std::string marked = FirstMatch(after, "\"changedOnTwoDevices\": \\[([^\\]]*)\\]");
    EXPECT_NE(marked.find(CardId(after, u"Bank")), std::string::npos) << marked;
    const auto live = here.Read(u"pw");
    ASSERT_NE(clitest::FolderNamed(live, u"Work"), nullptr);
    // Only Mail and Bank remain live in Work.
    EXPECT_EQ(clitest::FolderNamed(live, u"Work")->cards.size(), 2u) << "Shop is deleted";
}

// A plain file of the same safe (a backup made without history) merges too:
// its changes come in, and with no deletions in it nothing is deleted.
TEST_F(WithHistory, APlainFileOfTheSameSafeMergesAndDeletesNothing) {
    ASSERT_EQ(there.Run({"edit", "Work", "Bank", "--field", "PIN=2222"}).code, 0);
    ASSERT_EQ(there.Run({"rm", "Work", "Shop"}).code, 0);
    // An export without history, so it carries Bank's new PIN but no record of Shop's deletion.
    const std::string file = here.WriteFile("plain.json", Export(there, false));
    // A card added here after the file was made must survive the import.
    ASSERT_EQ(here.Run({"add", "Work", "Password", "--field", "Login=new here"}).code, 0);
    const CliRun run = here.Run({"import", "--format", "json", file});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("changed card \"Bank\""), std::string::npos) << run.out;
    const std::string after = Export(here, false);
    EXPECT_NE(after.find("\"2222\""), std::string::npos);
    // Shop was deleted only in the copy, and the plain file holds no deletions, so Shop stays.
    EXPECT_NE(after.find("\"Shop\""), std::string::npos) << "still live here";
    EXPECT_NE(after.find("new here"), std::string::npos);
}

TEST_F(WithHistory, AnotherSafeTakesTheCardsAsNewOnesWithoutHistory) {
    const std::string json = Export(here);
    Device other;
    other.MakeSafe(u"pw", {{u"Home", 0, {{0, {{0, u"Name", u"Door"}}, u""}}}});
    const std::string file = other.WriteFile("here.json", json);
    const CliRun run = other.Run({"import", "--format", "json", file});
    ASSERT_EQ(run.code, 0) << run.err;
    // The file's safe is not this one, so the import warns on standard error and adds the cards as
    // new ones.
    EXPECT_NE(run.err.find("an export of another safe"), std::string::npos) << run.err;
    // All four live cards of the exporting safe (Mail, Bank, Shop and Club) come in, in their two
    // folders.
    EXPECT_NE(run.out.find("Imported 4 cards into 2 folders"), std::string::npos) << run.out;
    const std::string after = Export(other);
    // Mail's identity from the file does not appear, so the card got a new one.
    EXPECT_EQ(after.find(CardId(json, u"Mail")), std::string::npos) << "a new identity";
    EXPECT_EQ(after.find("\"theirs\""), std::string::npos) << "no history came with it";
    // The card's current value does come in.
    EXPECT_NE(after.find("\"mine\""), std::string::npos);
    // Into its own safe with --folder, the cards are new ones too.
    const std::string own = here.WriteFile("own.json", json);
    // With --folder, even the safe's own file adds its cards as new ones, all four into the one
    // folder.
    const CliRun copied = here.Run({"import", "--format", "json", own, "--folder", "Copies"});
    ASSERT_EQ(copied.code, 0) << copied.err;
    EXPECT_NE(copied.err.find("with --folder its cards are added as new ones"), std::string::npos)
        << copied.err;
    EXPECT_NE(copied.out.find("Imported 4 cards into 1 folders"), std::string::npos) << copied.out;
}

// Each file is refused with its line and reason before the safe is opened
// for writing: the empty safe stays byte for byte as it was.
TEST_F(WithHistory, DamagedOrHostileFilesAreRefusedAndWriteNothing) {
    // Deleting Shop puts a deleted card with its folder into the export, which one case below
    // points elsewhere.
    ASSERT_EQ(here.Run({"rm", "Work", "Shop"}).code, 0);
    const std::string json = Export(here);
    // Captures the folder id of the deleted card's entry.
    const std::string folder = FirstMatch(json, "\"folder\": \"([0-9a-f]{32})\", \"deleted\"");
    std::string longOrder;
    // 65536 entries of "1", used for an order too long to be stored.
    for (int i = 0; i < 65536; ++i)
        longOrder += i ? ", 1" : "1";
    struct Case {
        const char* name;
        std::string from, to;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"stamp not hex", "\"closed\": \"", "\"closed\": \"zz", "a stamp is"},
        {"stamp past 9999", "\"closed\": \"0", "\"closed\": \"f", "after the year 9999"},
        {"absent field", "{\"field\": 2, \"what\": \"value\"",
         "{\"field\": 40, \"what\": \"value\"", "names field 40, which the card never had"},
        {"unknown change", "\"what\": \"value\"", "\"what\": \"colour\"", "unknown change"},
        {"field change on the card", "{\"field\": 2, \"what\": \"value\"",
         "{\"field\": 65535, \"what\": \"value\"", "names a field from 0 to 65534"},
        {"note change of its name", "{\"field\": 2, \"what\": \"value\"",
         "{\"field\": 0, \"what\": \"name\"", "history cannot be stored"},
        {"over-long order", "\"changes\": [",
         "\"changes\": [{\"field\": 65535, \"what\": \"position\", \"stamp\": "
         "\"0000000000000001:00000000\", \"order\": [" +
             longOrder + "]},",
         "history cannot be stored"},
        {"deleted card of no folder", "\"folder\": \"" + folder,
         "\"folder\": \"0000000000000000000000000000abcd", "a folder the file does not hold"},
        {"deletion of no kind", "\"deletions\": []",
         "\"deletions\": [{\"id\": \"0000000000000000000000000000a001\", \"kind\": \"colour\", "
         "\"stamp\": \"0000000000000001:00000000\"}]",
         "\"kind\" is card, folder, template"},
        {"a history member missing", ",\n  \"doNotWarn\": []", "",
         "the member \"doNotWarn\" is missing"},
        {"a card without history", ",\n          \"history\": []", "", "\"history\" is missing"},
        {"a card id given twice", "\"id\": \"" + CardId(json, u"Mail"),
         "\"id\": \"" + CardId(json, u"Bank"), "a card id given twice"},
    };
    // One empty safe and one snapshot for all cases, so a case that wrote anything would also fail
    // every later comparison.
    Device empty;
    empty.MakeSafe(u"pw", {});
    const auto files = empty.Files();
    for (const Case& c : cases) {
        std::string text = json;
        Replace(text, c.from, c.to);
        // Each case overwrites the same bad.json, whose name must appear in the message with the
        // line.
        const std::string file = empty.WriteFile("bad.json", text);
        const CliRun run = empty.Run({"import", "--format", "json", file});
        // Every refused file ends with 65.
        EXPECT_EQ(run.code, 65) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find("bad.json:"), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(empty.Files(), files) << c.name;
    }
}

TEST(ExportWithHistory, IsRefusedWhereThereIsNoHistoryToExport) {
    Device current, earlier;
    current.MakeSafe(u"pw", kSafe);
    // The earlier-format safe comes from the test data, with the password given in its case below.
    for (const char* ext : {".ind", ".dat"})
        fs::copy_file(std::string(TEST_DATA_DIR) + "/oldscheme/Safe" + ext,
                      earlier.SafeBase() + ext);
    struct Case {
        const Device* device;
        std::vector<std::string> args;
        std::string password;
        const char* says;
    };
    // CSV cannot carry history, a safe of the earlier format has none, and --with-history belongs
    // only to export; each refusal exits 64 with no output and no change.
    const std::vector<Case> cases = {
        {&current, {"export", "--format", "csv", "--with-history"}, "pw", "only with export"},
        {&earlier,
         {"export", "--format", "json", "--with-history"},
         "Correct horse, battery staple: 1984!",
         "earlier format"},
        {&current, {"list", "--with-history"}, "pw", "--with-history"},
    };
    for (const Case& c : cases) {
        const auto files = c.device->Files();
        const CliRun run = c.device->Run(c.args, c.password);
        EXPECT_EQ(run.code, 64) << c.args[0] << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(c.device->Files(), files);
    }
}

// Without --with-history the export is the plain version 2 file, byte for
// byte as readers of it know it.
TEST(ExportWithHistory, ThePlainExportKeepsItsLayout) {
    // Every stamp shares the second part 0xabcdef01, so only the clock differs; stamp(0x10000) is
    // written as "0000000000010000:abcdef01".
    auto stamp = [](uint64_t clock) { return Stamp{clock, 0xabcdef01}; };
    FolderList list;
    auto folder = std::make_unique<::Folder>();
    FolderBody folderBody;
    // Setting the last identity byte to 1 gives the folder id "…0001" in the output; the card's
    // byte 2 gives "…0002".
    folderBody.identity.bytes[15] = 1;
    folderBody.name = u"Work";
    folderBody.nameStamp = stamp(0x10000);
    folder->FromBody(folderBody);
    CardBody body;
    body.identity.bytes[15] = 2;
    body.icon = 3;
    body.iconStamp = stamp(1);
    body.folderStamp = stamp(2);
    body.layoutStamp = stamp(3);
    body.nextFieldId = 3;
    // Default attributes appear in the output as what "other", input "text", flags 0.
    body.fields.push_back(FieldState{1, stamp(4), kFieldText, {}, u"Name", u"Mail"});
    FieldAttributes password;
    password.what = ValueKind::kPassword;
    // The value holds a quote, which the output must escape as \".
    body.fields.push_back(FieldState{2, stamp(5), kFieldSecret, password, u"Password", u"x\"y"});
    // The note is kept as a field with id 0; its stamp is written as noteStamp and its line break
    // as \n.
    body.note = FieldState{0, stamp(6), kFieldText, {}, {}, u"line\nnext"};
    // A removed field is listed under removedFields with its id and stamp.
    body.removed.push_back(RemovedField{7, stamp(7)});
    auto card = std::make_unique<Card>();
    card->FromBody(body);
    card->SetId(2);  // stored already: nothing to save
    folder->SetId(1);
    ASSERT_TRUE(folder->AddCard(std::move(card)));
    ASSERT_TRUE(list.Add(std::move(folder)));
    MetaRecord meta;
    // Only the first lineage byte is set, giving "ee" followed by zeros.
    meta.lineage.bytes[0] = 0xee;
    // The plain layout: version 2, the card's stamps on one line, each field on one line, a final
    // newline, and none of the members --with-history adds, such as deletions or doNotWarn.
    EXPECT_EQ(cli::ExportJson(list, &meta), R"({
  "format": "zafora",
  "version": 2,
  "lineage": "ee000000000000000000000000000000",
  "folders": [
    {
      "name": "Work",
      "icon": 0,
      "id": "00000000000000000000000000000001",
      "nameStamp": "0000000000010000:abcdef01",
      "cards": [
        {
          "icon": 3,
          "id": "00000000000000000000000000000002",
          "iconStamp": "0000000000000001:abcdef01", "folderStamp": "0000000000000002:abcdef01", "layoutStamp": "0000000000000003:abcdef01", "noteStamp": "0000000000000006:abcdef01",
          "nextFieldId": 3,
          "removedFields": [{"id": 7, "stamp": "0000000000000007:abcdef01"}],
          "fields": [
            {"kind": "text", "name": "Name", "value": "Mail", "id": 1, "stamp": "0000000000000004:abcdef01", "attributes": {"what": "other", "input": "text", "flags": 0}},
            {"kind": "secret", "name": "Password", "value": "x\"y", "id": 2, "stamp": "0000000000000005:abcdef01", "attributes": {"what": "password", "input": "text", "flags": 0}}
          ],
          "note": "line\nnext"
        }
      ]
    }
  ]
}
)");
}

}  // namespace
