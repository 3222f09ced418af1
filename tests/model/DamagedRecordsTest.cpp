// Records and lengths that cannot be right, over the fake engine: nothing is
// allocated by an unchecked length, nothing is dropped without being counted,
// and the records that load are intact.
#include "model/CardTemplate.h"
#include "model/SafeFiles.h"
#include "model/TemplateList.h"
#include "tests/model/ModelFixture.h"

#include <fstream>
#include <iterator>

namespace {

// Starts every test from a safe holding one folder with two cards, reloaded from the fake store so
// the tests see loaded data and not what was just added.
class DamagedRecords : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        Folder* bank = AddFolder(u"Bank");
        AddCard(bank, {u"Visa", u"4111"});
        // Keeps Giro's record id so tests can damage that one record.
        giro = AddCard(bank, {u"Giro", u"DE89"})->Id();
        Reopen();
    }

    // Joins every card title with ";" in folder order and then card order, so one string shows
    // which cards loaded.
    std::u16string Titles() {
        std::u16string out;
        for (size_t f = 0; f < folders->Count(); ++f)
            for (size_t c = 0; c < folders->At(f)->CardCount(); ++c)
                out += folders->At(f)->CardAt(c)->Title() + u";";
        return out;
    }

    uint32_t giro = 0;
};

// Each claimed length is one the reader must refuse: the largest int32, one past kMaxRecordLength,
// a negative length and zero.
TEST_F(DamagedRecords, LengthsThatCannotBeRealAreNeverAllocatedAndAreCounted) {
    const struct {
        int32_t length;
    } kLengths[] = {
        {0x7FFFFFFF}, {static_cast<int32_t>(SafeDatabase::kMaxRecordLength + 1)}, {-5}, {0}};
    for (const auto& c : kLengths) {
        // Makes the fake store report this length for Giro's record while its bytes stay the same.
        store.claimedLength[giro] = c.length;
        // Each reopen starts the damage count afresh, which is why every case expects exactly one
        // unshown record.
        Reopen();
        RecordReader reader;
        EXPECT_FALSE(safe->ReadRecord(giro, reader)) << c.length;
        EXPECT_EQ(Titles(), u"Visa;") << c.length;
        EXPECT_EQ(safe->Damage().unshownRecords, 1) << c.length;
    }
}

TEST_F(DamagedRecords, AnIndexThatClaimsMoreRecordsThanItCanHoldIsNotLoaded) {
    // An index claiming this many records cannot hold them, so both loaders must fail instead of
    // trusting the count.
    store.claimedCount = 0x7FFFFFFF;
    FolderList list;
    EXPECT_FALSE(safe->LoadFolders(list));
    TemplateList templates;
    EXPECT_FALSE(safe->LoadCustomTemplates(templates));
}

TEST_F(DamagedRecords, RecordsThatDoNotParseAreCountedAndKeptUntouched) {
    const struct {
        const char* name;
        uint16_t kind;
        uint32_t parent;
        std::vector<uint8_t> bytes;
    } kRecords[] = {
        {"card cut short", 0, 0, {1, 0, 5}},
        {"card announcing more fields than it holds", 0, 0, {1, 0, 0xFF, 0xFF, 0, 0}},
        {"string past the record's end", 0, 0, {1, 0, 1, 0, 0, 0, 200, 0xAB, 65, 0}},
        {"note with another tag", 0, 0, {1, 0, 0, 0, 6, 0, 1, 0, 65, 0}},
        {"folder whose name runs past the end", 1, 0, {0, 0, 9, 0xAB, 65, 0}},
        {"card of a folder that is not there", 0, 424242, {1, 0, 0, 0}},
        {"a kind the program does not know", 9, 0, {1, 2, 3}},
    };
    const uint32_t bank = folders->At(0)->Id();
    uint32_t id = 80000;
    int64_t bytes = 0;
    for (const auto& r : kRecords) {
        // A record with no parent of its own goes under the Bank folder if it is a card (kind 0);
        // any other kind gets parent 0.
        store.records[id++] =
            FakeRecord{r.parent ? r.parent : (r.kind == 0 ? bank : 0), r.kind, false, 0, r.bytes};
        // Sums the damaged bytes so unshownBytes can be checked exactly.
        bytes += static_cast<int64_t>(r.bytes.size());
    }
    // Snapshot of the stored records, compared after loading to show that damaged records are not
    // rewritten.
    const auto before = store.records;
    Reopen();
    EXPECT_EQ(Titles(), u"Giro;Visa;");
    EXPECT_EQ(folders->Count(), 1u);
    const SafeDamage damage = safe->Damage();
    EXPECT_EQ(damage.unshownRecords, static_cast<int32_t>(std::size(kRecords)));
    EXPECT_EQ(damage.unshownBytes, bytes);
    // Three records from SetUp (one folder and two cards) plus the seven damaged ones are still
    // counted as live.
    EXPECT_EQ(damage.liveRecords, 3 + static_cast<int32_t>(std::size(kRecords)));
    for (const auto& [key, record] : before)
        EXPECT_EQ(store.records.at(key).data, record.data);
}

TEST_F(DamagedRecords, ATemplateThatDoesNotParseNoLongerHidesTheOnesAfterIt) {
    uint32_t wanted = 0;
    // A template record too short to parse, stored under a low id before the good template is
    // added.
    store.records[100] = FakeRecord{0, SafeDatabase::kKindTemplate, false, 0, {1, 0, 9}};
    auto good = MakeCard({u"Kept"});
    RecordWriter writer;
    ASSERT_TRUE(good->Serialize(writer, 2));
    ASSERT_TRUE(
        safe->AddRecord(writer.Data(), writer.Length(), 0, SafeDatabase::kKindTemplate, wanted));
    TemplateList list;
    // Loading goes past the damaged template and still returns the good one, counting the bad one
    // once.
    ASSERT_TRUE(safe->LoadCustomTemplates(list));
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.At(0)->Title(), u"Kept");
    EXPECT_EQ(safe->Damage().unshownRecords, 1);
}

TEST_F(DamagedRecords, AReadOnlySafeRefusesEveryChangeAndNothingIsWritten) {
    store.extended = true;
    store.readOnly = true;
    Reopen();
    ASSERT_TRUE(safe->IsReadOnly());
    // Resets the write counter after the reopen, so only writes caused by the three attempted
    // changes would count.
    store.writes = 0;
    Card* card = folders->At(0)->CardAt(0);
    EXPECT_FALSE(card->Save());
    EXPECT_FALSE(folders->At(0)->SetName(u"Other"));
    EXPECT_FALSE(safe->ChangePassword(kFakePassword, u"new"));
    EXPECT_EQ(store.writes, 0);
}

// The repair's switch of files, interrupted after the damaged index was set
// aside, is completed at the next start; nothing is ever deleted.
class RepairSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's to make a unique folder, and the device folder is pointed there
        // so the repair works on these files.
        char pattern[] = "/tmp/zafora-switch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        platform::SetDeviceFolder(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    }
    std::map<std::string, std::string> Files() {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string name = entry.path().filename().string();
            // Drops the time from backup names. Searching for '.' from index 5 skips the dot after
            // "Safe" at 4 and stops at the one after "ind" at 8, so "Safe.ind.<time>.bak" becomes
            // "Safe.ind.bak".
            if (name.size() > 4 && name.substr(name.size() - 4) == ".bak")
                name = name.substr(0, name.find('.', 5)) + ".bak";  // without the time
            files[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }
    std::string folder;
};

TEST_F(RepairSwitch, AnInterruptedSwitchIsCompletedAndTheOldFilesAreKept) {
    Write("SafeRepaired.ind", "new index");
    Write("SafeRepaired.tmp", "");
    Write("SafeRepaired.dat", "new data");
    Write("Safe.ind.20260101-000000.bak", "old index");  // set aside before the interruption
    Write("Safe.tmp", "old journal");
    Write("Safe.dat", "old data");
    // The repaired files take the Safe names. The old journal and data are kept as backups, and
    // the index set aside earlier stays as its backup.
    ASSERT_TRUE(FinishRepairSwitch(u"\\Safe", RepairedSafePath(u"\\Safe")));
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"Safe.ind", "new index"},
                                                           {"Safe.tmp", ""},
                                                           {"Safe.dat", "new data"},
                                                           {"Safe.ind.bak", "old index"},
                                                           {"Safe.tmp.bak", "old journal"},
                                                           {"Safe.dat.bak", "old data"}}));
    // With the index in place there is nothing left to complete.
    Write("SafeRepaired.ind", "stray");
    Write("SafeRepaired.dat", "stray");
    // Safe.ind now exists, so this call succeeds without moving the stray repaired files over it.
    ASSERT_TRUE(FinishRepairSwitch(u"\\Safe", RepairedSafePath(u"\\Safe")));
    EXPECT_EQ(Files().at("Safe.ind"), "new index");
}

}  // namespace
