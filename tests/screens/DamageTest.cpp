// Kinds of damage as the user meets them, through the password screen and
// the main window over a fake engine that plays each damage: either one
// message and files left as they were, or every readable card shown intact.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "DamageFixture.h"
#include "FakeArkDatabase.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/SafeDatabase.h"
#include "platform/backend/KeyTable.h"
#include "screens/access/MessageDialog.h"
#include "screens/access/PasswordDialog.h"
#include "screens/folders/FolderListWindow.h"
#include "screens/shared/SharedObjects.h"
#include "shell/ActivityWatch.h"
#include "ui/BaseWindow.h"

namespace {

namespace fs = std::filesystem;

// The data file: no record can be longer than it.
const std::string kData(4096, 'd');

// Picks which screens the test drives and which checks it makes afterwards.
enum class Outcome {
    kRefused,   // the password screen stays
    kReadOnly,  // opens read-only; the user keeps it so
    kRepaired,  // opens read-only; the user chooses the repair
    kWritable,  // opens, told, and changes are taken
    kNewSafe,   // no index: the new-safe screen, after saying why
};

class DamageTest;

// One damage kind: `damage` runs on the set-up fixture, `password` is typed, and `told` (squeezed)
// must appear in the captured screen.
struct DamageCase {
    const char* name;
    void (*damage)(DamageTest&);
    const char16_t* password;
    const char16_t* told;  // a piece of the message the user gets
    Outcome outcome;
};

class DamageTest : public ProgramDamage, public ::testing::WithParamInterface<DamageCase> {
public:
    // State of the fake engine; the tests set its fields to play a damage and read `writes` and
    // `records` afterwards.
    FakeStore store;
    uint32_t bankId = 0;

protected:
    void SetUp() override {
        store.extended = true;
        store.format = 2;  // the byte counts below are of the earlier format's records
        // The factory captures `this`, so every engine the safe makes shares the one `store`.
        safe = std::make_unique<SafeDatabase>([this] { return new FakeArkDatabase(store); });
        // Set before any screen runs, so the password screen and main window use this safe.
        Shared().safe = safe.get();
        ASSERT_TRUE(safe->Create(SafePath().c_str()));
        ASSERT_TRUE(safe->SetPassword(kFakePassword));
        FolderList folders;
        ASSERT_TRUE(safe->LoadFolders(folders));
        Folder* bank = AddFolder(folders, u"Bank");
        bankId = bank->Id();
        AddCard(bank, {u"Visa", u"4111"});
        AddCard(bank, {u"Giro", u"DE89"});
        AddCard(AddFolder(folders, u"Travel"), {u"Passport", u"X99"});
        // The safe is closed before its files are rewritten below.
        safe->Close();
        expected =
            Cards{{u"Visa", u"Visa|4111"}, {u"Giro", u"Giro|DE89"}, {u"Passport", u"Passport|X99"}};
        // Known contents for the three files, so before-and-after comparisons and the .bak checks
        // can be exact.
        WriteFile("Safe.ind", "index");
        WriteFile("Safe.tmp", "");
        WriteFile("Safe.dat", kData);
        // Counts only writes made after setup.
        store.writes = 0;
    }
};

TEST_P(DamageTest, IsToldAndNeverMadeWorse) {
    const DamageCase& c = GetParam();
    // The damage comes first, so both snapshots below hold the damaged state.
    c.damage(*this);
    const auto records = store.records;
    const auto files = Files();
    std::u16string told;

    // These outcomes never leave the password screen, so it is run modally on its own; the queued
    // steps run in order inside DoModal.
    if (c.outcome == Outcome::kRefused || c.outcome == Outcome::kNewSafe) {
        PasswordDialog dialog(safe.get());
        dialog.SetSafePath(SafePath());
        if (c.outcome == Outcome::kNewSafe) {
            // The new-safe screen's reason is on screen from the start, so it is captured before
            // soft key 1; the password goes in twice, VK_DOWN moving to the second field.
            Capture(&told);
            Press(VK_TSOFT1);
            Type(c.password);
            Press(VK_DOWN);
            Type(c.password);
            Press(VK_RETURN);
        } else {
            // Wrong or refused password: Enter shows the message, which is captured and dismissed;
            // the posted IDCANCEL then ends DoModal.
            Type(c.password);
            Press(VK_RETURN);
            Capture(&told);
            Press(VK_TSOFT1);
            Later([&] { PostMessage(dialog.Window(), WM_COMMAND, IDCANCEL, 0); });
        }
        const INT_PTR result = dialog.DoModal(parent, kScreenTemplate);
        EXPECT_NE(told.find(Squeezed(c.told)), std::u16string::npos) << c.name;
        if (c.outcome == Outcome::kRefused) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(store.writes, 0);
            EXPECT_EQ(Files(), files);
        } else {
            // The old files are kept, byte for byte, under their .bak names.
            EXPECT_EQ(result, IDOK);
            std::map<std::string, std::string> kept;
            for (const auto& [name, bytes] : Files())
                if (name.size() > 4 && name.substr(name.size() - 4) == ".bak")
                    kept[name.substr(0, 8)] = bytes;
            EXPECT_EQ(kept,
                      (std::map<std::string, std::string>{{"Safe.tmp", ""}, {"Safe.dat", kData}}));
        }
        return;
    }

    ActivityWatch watch;
    watch.SetLockIndex(2);
    SetAppActivityWatch(&watch);
    // Queued before CreateMain, so they run in the waits it enters.
    Type(c.password);
    Press(VK_RETURN);
    Capture(&told);
    std::u16string afterRepair;
    // Soft key 1 on the damage message chooses the repair, the result is captured, and soft key 1
    // closes it; otherwise soft key 2 keeps the safe read-only and soft key 1 goes on writable.
    if (c.outcome == Outcome::kRepaired) {
        Press(VK_TSOFT1);  // Done: repair
        Capture(&afterRepair);
        Press(VK_TSOFT1);
    } else {
        Press(c.outcome == Outcome::kReadOnly ? VK_TSOFT2 : VK_TSOFT1);
    }
    int exitCode = -1;
    FolderListWindow main;
    ASSERT_TRUE(main.CreateMain(&watch, &exitCode)) << c.name;
    EXPECT_NE(told.find(Squeezed(c.told)), std::u16string::npos) << c.name;
    EXPECT_EQ(Shown(), expected) << c.name;

    std::u16string refused;
    // Queued for any wait the New Folder command enters: a refusal message is captured, then
    // dismissed.
    Capture(&refused);
    Press(VK_TSOFT1);
    // Taken after the safe is open, so writes made while opening or repairing are not counted.
    const int writesBefore = store.writes;
    SendMessage(main.Handle(), WM_COMMAND, kCommandNewFolder, 0);
    // The safe counts as read-only only if the New Folder command showed this refusal.
    const bool readOnly = refused.find(Squeezed(u"open read-only")) != std::u16string::npos;
    switch (c.outcome) {
        case Outcome::kReadOnly:
            EXPECT_TRUE(readOnly);
            EXPECT_EQ(store.writes, 0);
            EXPECT_EQ(store.records.size(), records.size());
            EXPECT_EQ(Files(), files);
            break;
        case Outcome::kRepaired: {
            EXPECT_NE(afterRepair.find(Squeezed(u"is repaired")), std::u16string::npos);
            EXPECT_FALSE(readOnly);
            EXPECT_GT(store.writes, writesBefore);
            // The new files took the old ones' places; the old ones are kept.
            const auto now = Files();
            EXPECT_EQ(now.at("Safe.ind"), kFakeCopyMark);
            // Counts .bak files whose bytes equal the pre-run file of the same first 8 characters,
            // e.g. Safe.ind.bak against "index"; 3 means one per file.
            int kept = 0;
            for (const auto& [name, bytes] : now)
                kept += name.find(".bak") != std::string::npos && files.count(name.substr(0, 8)) &&
                        files.at(name.substr(0, 8)) == bytes;
            EXPECT_EQ(kept, 3);
            EXPECT_FALSE(fs::exists(program + "SafeRepaired.ind"));
            break;
        }
        default:
            EXPECT_FALSE(readOnly);
            EXPECT_GT(store.writes, writesBefore);
            // Records the program could not show are kept as they were.
            for (const auto& [id, record] : records)
                EXPECT_EQ(store.records.at(id).data, record.data);
            break;
    }
    SetAppActivityWatch(nullptr);
}

// The second value is fixed at 5, the entry count that these cases' messages quote.
void Report(FakeStore& s, uint32_t problems, int32_t unreadable, int64_t bytes, bool readOnly) {
    s.report = ArkCheckReport{problems, 5, unreadable, bytes};
    s.readOnly = readOnly;
}

const DamageCase kCases[] = {
    {"WrongPassword", [](DamageTest&) {}, u"wrong", u"The password is not correct",
     Outcome::kRefused},
    {"DamagedKeyFields", [](DamageTest& t) { t.store.passwordFailure = kArkDamaged; },
     kFakePassword, u"This is not a wrong password", Outcome::kRefused},
    {"ImpossibleIndex",
     [](DamageTest& t) {
         // An open that fails for damage, as opposed to the in-use failure below.
         t.store.openResult = kArkOpenFailed;
         t.store.openFailure = kArkDamaged;
     },
     kFakePassword, u"files are damaged", Outcome::kRefused},
    {"IndexCutShort", [](DamageTest& t) { t.store.openResult = kArkEndOfFile; }, kFakePassword,
     u"files are damaged", Outcome::kRefused},
    {"DataFileMissing",
     [](DamageTest& t) {
         // The file is removed and the open also reports the path missing, so the message can name
         // Safe.dat.
         fs::remove(t.program + "Safe.dat");
         t.store.openResult = kArkPathNotFound;
     },
     kFakePassword, u"but Safe.dat is not", Outcome::kRefused},
    {"InUse",
     [](DamageTest& t) {
         t.store.openResult = kArkOpenFailed;
         t.store.openFailure = kArkInUse;
     },
     kFakePassword, u"in use by another program", Outcome::kRefused},
    {"NoMemoryToOpen", [](DamageTest& t) { t.store.openResult = kArkNoMemory; }, kFakePassword,
     u"not enough memory", Outcome::kRefused},
    {"NoMemoryToUnlock", [](DamageTest& t) { t.store.passwordFailure = kArkNoMemory; },
     kFakePassword, u"not enough memory", Outcome::kRefused},
    {"IndexMissing", [](DamageTest& t) { fs::remove(t.program + "Safe.ind"); }, u"fresh",
     u"not its index file Safe.ind", Outcome::kNewSafe},
    {"UnreadableCardKeptReadOnly",
     [](DamageTest& t) {
         // Giro's record cannot be read and is dropped from the expected cards.
         t.store.unreadable.insert(t.ids[u"Giro"]);
         Report(t.store, kArkProblemStructure, 1, 52, true);  // the card's length
         t.Forget(u"Giro");
     },
     kFakePassword, u"1 of the safe's 5 entries could not be read (52 bytes)", Outcome::kReadOnly},
    {"ChangedOutsideReadOnly",
     [](DamageTest& t) { Report(t.store, kArkProblemIntegrity, 0, 0, true); }, kFakePassword,
     u"changed outside Zafora", Outcome::kReadOnly},
    {"UnreadableCardRepaired",
     [](DamageTest& t) {
         t.store.unreadable.insert(t.ids[u"Giro"]);
         Report(t.store, kArkProblemStructure, 1, 52, true);  // the card's length
         t.Forget(u"Giro");
     },
     kFakePassword, u"Choose Done to repair it", Outcome::kRepaired},
    {"JournalSetAsideStaysWritable",
     [](DamageTest& t) { Report(t.store, kArkProblemJournalSetAside, 0, 0, false); }, kFakePassword,
     u"An unfinished save was found", Outcome::kWritable},
    {"KeyFieldsRepairedStaysWritable",
     [](DamageTest& t) { Report(t.store, kArkProblemKeyFieldsRepaired, 0, 0, false); },
     kFakePassword, u"everything in them could be read", Outcome::kWritable},
    {"IndexRebuiltStaysWritable",
     [](DamageTest& t) { Report(t.store, kArkProblemIndexRebuilt, 0, 0, false); }, kFakePassword,
     u"rebuilt from its second copy, and nothing is lost", Outcome::kWritable},
    {"RecordsThatDoNotParse",
     [](DamageTest& t) {
         // With the setup's two folders and three cards these make 8 entries; their lengths add up
         // to 3 + 4 + 2 = 9 bytes, as the message says.
         t.store.records[70001] = FakeRecord{t.bankId, 0, false, 0, {1, 2, 3}};  // cut short
         t.store.records[70002] = FakeRecord{t.ids[u"Visa"] + 999, 0, false, 0, {1, 0, 0, 0}};
         t.store.records[70003] = FakeRecord{0, 7, false, 0, {9, 9}};  // an unknown kind
     },
     kFakePassword, u"3 of the safe's 8 entries could not be read (9 bytes)", Outcome::kWritable},
};

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Kinds, DamageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
