// Damage to the files of a safe made by the program over the real engine,
// met through the password screen and the main window: a refusal that leaves
// the files as they were, a read-only safe that shows every intact card and
// changes nothing, a repair, or a journal set aside with nothing lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "DamageFixture.h"
#include "arkstore/Arkstore.h"
#include "screens/access/PasswordDialog.h"
#include "screens/folders/FolderListWindow.h"
#include "shell/ActivityWatch.h"

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kPassword = u"open sesame";
constexpr size_t kPage = 1024;
// Index entry i at 240 + 24 i: its flags at +8 and its id at +12.
constexpr size_t kHeaderSize = 240, kEntrySize = 24;

enum class Outcome { kRefused, kReadOnly, kRepaired, kWritable };

class RealDamageTest;

struct RealCase {
    const char* name;
    void (*damage)(RealDamageTest&);
    const char16_t* told;
    Outcome outcome;
};

class RealDamageTest : public ProgramDamage, public ::testing::WithParamInterface<RealCase> {
public:
    void SetUp() override {
        safe = std::make_unique<SafeDatabase>();
        Shared().safe = safe.get();
        // The page layout below is the earlier format's (format 3 pages and
        // records have other sizes; the engine's own tests damage those).
        safe->SetCreateFormat(2);
        ASSERT_TRUE(safe->Create(SafePath().c_str()));
        safe->Engine()->GetExtendedAccess()->SetKeyCost(1, 8);
        ASSERT_TRUE(safe->SetPassword(kPassword));
        FolderList folders;
        ASSERT_TRUE(safe->LoadFolders(folders));
        // The folder and three small cards fill the data file's first page;
        // the long card takes pages 1 and 2 whole and a part of page 3.
        Folder* bank = AddFolder(folders, u"Bank");
        AddCard(bank, {u"Visa", u"4111"});
        AddCard(bank, {u"Giro", u"DE89"});
        AddCard(bank, {u"Passport", u"X99"});
        auto notes = std::make_unique<Card>();
        auto field = std::make_unique<Field>();
        field->Init(kFieldText, u"Name", u"Notes");
        notes->InsertField(std::move(field), 0);
        notes->SetNote(std::u16string(1000, u'n').c_str());
        ASSERT_TRUE(bank->AddCard(std::move(notes)));
        safe->Close();
        expected = Cards{{u"Visa", u"Visa|4111"},
                         {u"Giro", u"Giro|DE89"},
                         {u"Passport", u"Passport|X99"},
                         {u"Notes", u"Notes"}};
        ASSERT_GE(Files().at("Safe.dat").size(), 3 * kPage);
    }

    std::string Read(const std::string& name) { return Files().at(name); }
    void MarkDeleted(uint32_t id) {
        std::string index = Read("Safe.ind");
        for (size_t at = kHeaderSize; at + kEntrySize <= index.size(); at += kEntrySize) {
            uint32_t entryId = 0;
            std::memcpy(&entryId, index.data() + at + 12, 4);
            if (entryId == id)
                index[at + 8] = 3;
        }
        WriteFile("Safe.ind", index);
    }
    // Every card expected is shown, field for field.
    void ExpectIntact(const Cards& wanted) {
        const Cards shown = Shown();
        for (const auto& [title, fields] : wanted) {
            auto it = shown.find(title);
            ASSERT_NE(it, shown.end()) << std::string(title.begin(), title.end());
            EXPECT_EQ(it->second, fields);
        }
    }
};

TEST_P(RealDamageTest, IsToldAndNeverMadeWorse) {
    const RealCase& c = GetParam();
    c.damage(*this);
    const auto files = Files();
    std::u16string told;

    if (c.outcome == Outcome::kRefused) {
        PasswordDialog dialog(safe.get());
        dialog.SetSafePath(SafePath());
        Type(kPassword);
        Press(VK_RETURN);
        Capture(&told);
        Press(VK_TSOFT1);
        Later([&] { PostMessage(dialog.Window(), WM_COMMAND, IDCANCEL, 0); });
        EXPECT_EQ(dialog.DoModal(parent, kScreenTemplate), IDCANCEL);
        EXPECT_NE(told.find(Squeezed(c.told)), std::u16string::npos) << c.name;
        EXPECT_EQ(Files(), files);
        return;
    }

    ActivityWatch watch;
    watch.SetLockIndex(2);
    SetAppActivityWatch(&watch);
    Type(kPassword);
    Press(VK_RETURN);
    Capture(&told);
    std::u16string afterRepair;
    if (c.outcome == Outcome::kRepaired) {
        Press(VK_TSOFT1);
        Capture(&afterRepair);
        Press(VK_TSOFT1);
    } else {
        Press(c.outcome == Outcome::kReadOnly ? VK_TSOFT2 : VK_TSOFT1);
    }
    int exitCode = -1;
    FolderListWindow main;
    ASSERT_TRUE(main.CreateMain(&watch, &exitCode)) << c.name;
    EXPECT_NE(told.find(Squeezed(c.told)), std::u16string::npos) << c.name;
    ExpectIntact(expected);

    std::u16string refused;
    Capture(&refused);
    Press(VK_TSOFT1);
    const auto before = Files();
    SendMessage(main.Handle(), WM_COMMAND, kCommandNewFolder, 0);
    const bool readOnly = refused.find(Squeezed(u"open read-only")) != std::u16string::npos;
    switch (c.outcome) {
        case Outcome::kReadOnly:
            EXPECT_TRUE(readOnly);
            EXPECT_EQ(Files(), files) << "byte for byte as it was";
            break;
        case Outcome::kRepaired: {
            EXPECT_NE(afterRepair.find(Squeezed(u"is repaired")), std::u16string::npos);
            EXPECT_FALSE(readOnly);
            // (The save's commit is in the journal; the index file may still
            // be being written beside the test.)
            EXPECT_NE(Files().at("Safe.tmp"), before.at("Safe.tmp")) << "the new folder is saved";
            int kept = 0;
            for (const auto& [name, bytes] : Files())
                kept += name.find(".bak") != std::string::npos && files.count(name.substr(0, 8)) &&
                        files.at(name.substr(0, 8)) == bytes;
            EXPECT_EQ(kept, 3) << "the damaged files, kept as they were";
            EXPECT_FALSE(fs::exists(program + "SafeRepaired.ind"));
            break;
        }
        default:
            EXPECT_FALSE(readOnly);
            EXPECT_EQ(Shown(), expected);
            EXPECT_NE(Files().at("Safe.tmp"), before.at("Safe.tmp")) << "the new folder is saved";
            break;
    }
    SetAppActivityWatch(nullptr);
}

void FlipInPage2(RealDamageTest& t) {
    std::string data = t.Read("Safe.dat");
    data[2 * kPage + 100] ^= 0x10;
    t.WriteFile("Safe.dat", data);
    t.Forget(u"Notes");  // the card on that page may read garbled
}

const RealCase kCases[] = {
    // The journal keeps a mirror of the index, key fields included.
    {"FlippedBitInTheKeyBlob",
     [](RealDamageTest& t) {
         std::string index = t.Read("Safe.ind");
         index[0x70] ^= 4;
         t.WriteFile("Safe.ind", index);
     },
     u"everything in them could be read", Outcome::kWritable},
    {"FlippedBitInTheKeyBlobAndItsMirror",
     [](RealDamageTest& t) {
         for (const char* name : {"Safe.ind", "Safe.tmp"}) {
             std::string bytes = t.Read(name);
             bytes[0x70] ^= 4;
             t.WriteFile(name, bytes);
         }
     },
     u"This is not a wrong password", Outcome::kRefused},
    {"DataFileDeleted", [](RealDamageTest& t) { fs::remove(t.program + "Safe.dat"); },
     u"but Safe.dat is not", Outcome::kRefused},
    {"FlippedBitInACard", FlipInPage2, u"open read-only", Outcome::kReadOnly},
    {"TwoPagesSwapped",
     [](RealDamageTest& t) {
         std::string data = t.Read("Safe.dat");
         std::swap_ranges(data.begin() + kPage, data.begin() + 2 * kPage, data.begin() + 2 * kPage);
         t.WriteFile("Safe.dat", data);
         t.Forget(u"Notes");
     },
     u"open read-only", Outcome::kReadOnly},
    {"EntryMarkedDeleted",
     [](RealDamageTest& t) {
         t.MarkDeleted(t.ids[u"Visa"]);
         t.Forget(u"Visa");
     },
     u"changed outside Zafora", Outcome::kReadOnly},
    {"BogusJournal",
     [](RealDamageTest& t) {
         // Another safe's index (same password) where the journal belongs.
         SafeDatabase other;
         ASSERT_TRUE(other.Create(u"\\Other"));
         other.Engine()->GetExtendedAccess()->SetKeyCost(1, 8);
         ASSERT_TRUE(other.SetPassword(kPassword));
         other.Close();
         std::ifstream in(t.program + "../../Other.ind", std::ios::binary);
         std::string index((std::istreambuf_iterator<char>(in)), {});
         ASSERT_GT(index.size(), 0x4Cu);
         index[0x4C] |= 1;
         t.WriteFile("Safe.tmp", index);
     },
     u"An unfinished save was found", Outcome::kWritable},
    {"FlippedBitRepaired", FlipInPage2, u"Choose Done to repair it", Outcome::kRepaired},
};

INSTANTIATE_TEST_SUITE_P(Kinds, RealDamageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
