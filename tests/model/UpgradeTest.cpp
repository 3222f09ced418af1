// The upgrade of a safe of the earlier format at its first unlock: whole,
// the same identities on every copy upgraded apart, the old files kept, and
// an interrupted switch of files completed at the next start.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "arkstore/Arkstore.h"
#include "arkstore/files/StoreFile.h"
#include "arkstore/records/ArkDatabase.h"
#include "model/CardHistory.h"
#include "model/MetaRecord.h"
#include "model/SafeFiles.h"
#include "resources/ProgramResources.h"
#include "tests/cli/FailingEngine.h"
#include "tests/model/FailingFiles.h"
#include "tests/model/ModelFixture.h"

namespace fs = std::filesystem;

namespace {

using modeltest::FailingFiles;

constexpr char16_t kPassword[] = u"pw";

// What a user sees of a safe: folder → card titles → every field as
// "type name=value", and the note.
using Content = std::map<std::u16string, std::map<std::u16string, std::vector<std::u16string>>>;

Content Read(const FolderList& folders) {
    Content content;
    for (size_t f = 0; f < folders.Count(); ++f) {
        const Folder* folder = folders.At(f);
        auto& cards = content[folder->Name()];
        for (size_t c = 0; c < folder->CardCount(); ++c) {
            const Card* card = folder->CardAt(c);
            auto& fields = cards[card->Title()];
            for (size_t i = 0; i < card->FieldCount(); ++i) {
                const Field* field = card->FieldAt(i);
                fields.push_back(std::u16string(1, char16_t(u'0' + field->Type())) + u" " +
                                 field->Name() + u"=" + field->Value());
            }
            fields.push_back(u"note=" + card->Note());
        }
    }
    return content;
}

class Upgrade : public ModelFixture {
protected:
    void SetUp() override {
        RegisterZaforaResources();
        setenv("ZAFORA_TIMEZONE", "Europe/Berlin", 1);
        UseRealEngine();
        realFormat = 2;
        ModelFixture::SetUp();
        safe->Engine()->GetExtendedAccess()->SetKeyCost(1, 8);
        ASSERT_TRUE(safe->SetPassword(kPassword));
        ASSERT_TRUE(safe->SeedSamples(SafeDatabase::kSampleRecords));
        ASSERT_TRUE(safe->LoadFolders(*folders));
        // A card with a date in the locale's order and a long note.
        Folder* home = AddFolder(u"Home");
        auto card = MakeCard({u"Boiler"});
        auto date = std::make_unique<Field>();
        date->Init(kFieldDate, u"Serviced", u"12/24/2026");
        card->InsertField(std::move(date), 1);
        auto bad = std::make_unique<Field>();
        bad->Init(kFieldDate, u"Next", u"some day");
        card->InsertField(std::move(bad), 2);
        card->SetNote(std::u16string(900, u'n').c_str());
        ASSERT_TRUE(home->AddCard(std::move(card)));
        before = Read(*folders);
        safe->Close();
    }

    // Opens the safe at path as the program does: the first unlock upgrades.
    std::unique_ptr<SafeDatabase> Unlock(const std::u16string& at, bool upgrade = true) {
        auto opened = std::make_unique<SafeDatabase>();
        opened->SetUpgradeAtUnlock(upgrade);
        EXPECT_TRUE(opened->Open(at.c_str()));
        opened->Engine()->GetExtendedAccess()->SetKeyCost(1, 8);
        EXPECT_TRUE(opened->CheckPassword(kPassword));
        return opened;
    }

    // The same at the cheapest stretch for every engine object (the new
    // safe's too); wrap may put a stand-in around each.
    std::unique_ptr<SafeDatabase> UnlockCheap(
        const std::function<MArkDatabase*(MArkDatabase*)>& wrap = {}) {
        auto opened = std::make_unique<SafeDatabase>([wrap]() -> MArkDatabase* {
            auto* db = new ark::ArkDatabase();
            db->SetKeyCost(1, 8);
            return wrap ? wrap(db) : db;
        });
        opened->SetUpgradeAtUnlock(true);
        EXPECT_TRUE(opened->Open(path.c_str()));
        EXPECT_TRUE(opened->CheckPassword(kPassword));
        return opened;
    }

    // A copy of the folder's files (the old safe as SetUp left it), which
    // RestoreFiles puts back, alone, as often as a test needs.
    void SaveFiles() {
        savedFolder = folder + "/saved";
        fs::create_directory(savedFolder);
        for (const std::string& name : Files())
            if (fs::is_regular_file(folder + "/" + name))
                fs::copy_file(folder + "/" + name, savedFolder + "/" + name);
    }
    void RestoreFiles() {
        for (const std::string& name : Files())
            if (fs::is_regular_file(folder + "/" + name))
                fs::remove(folder + "/" + name);
        for (const auto& entry : fs::directory_iterator(savedFolder))
            fs::copy_file(entry.path(), folder + "/" + entry.path().filename().string());
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // What changed on purpose: the samples' PINs and passwords are secrets
    // (type 4), dates that read in the locale are yyyy-mm-dd, and a date
    // that is no date is text. Everything else is as it was.
    void ExpectUpgradedContent(Content after) const {
        Content expected = before;
        for (auto& [folderName, cards] : expected)
            for (auto& [title, fields] : cards)
                for (auto& field : fields) {
                    if (field == u"3 Serviced=12/24/2026")
                        field = u"3 Serviced=2026-12-24";
                    if (field == u"3 Next=some day")
                        field = u"0 Next=some day";
                    if (field == u"3 Expires=09/30/29")  // a sample's date, two-digit year
                        field = u"3 Expires=2029-09-30";
                }
        size_t secrets = 0;
        for (auto& [folderName, cards] : after)
            for (auto& [title, fields] : cards)
                for (size_t i = 0; i < fields.size(); ++i)
                    if (fields[i][0] == u'4' && i < expected[folderName][title].size()) {
                        ++secrets;
                        fields[i][0] = expected[folderName][title][i][0];  // its type before
                    }
        EXPECT_GE(secrets, 2u);
        EXPECT_EQ(after, expected);
    }

    Content before;
    std::string savedFolder;
};

TEST_F(Upgrade, TheFirstUnlockUpgradesTheSafeWholeAndKeepsTheOldFiles) {
    auto upgraded = Unlock(path);
    ASSERT_EQ(upgraded->Format(), 3);
    FolderList list;
    ASSERT_TRUE(upgraded->LoadFolders(list));
    EXPECT_EQ(upgraded->Damage().unshownRecords, 0);
    ASSERT_NE(upgraded->Meta(), nullptr);
    ExpectUpgradedContent(Read(list));

    // The old files are kept beside the new ones.
    size_t kept = 0;
    for (const std::string& name : Files())
        kept += name.find(".pre-upgrade.bak") != std::string::npos ? 1 : 0;
    EXPECT_GE(kept, 2u);  // at least the index and the data file
    EXPECT_FALSE(fs::exists(folder + "/SafeUpgraded.ind"));

    // The changed date's earlier value is the card's first version.
    bool found = false;
    int32_t count = 0;
    upgraded->Engine()->FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0);
    std::vector<uint32_t> ids(static_cast<size_t>(count));
    upgraded->Engine()->FindRecords(0xFFFFFFFF, ids.data(), &count, 0, 0, 0);
    for (uint32_t id : ids) {
        uint16_t kind = 0;
        upgraded->Engine()->GetRecordKind(id, &kind);
        if (kind != SafeDatabase::kKindHistory)
            continue;
        RecordReader reader;
        ASSERT_TRUE(upgraded->ReadRecord(id, reader));
        CardHistory history;
        ASSERT_TRUE(history.Read(reader));
        ASSERT_EQ(history.versions.size(), 1u);
        for (const HistoryChange& change : history.versions[0].changes)
            found = found || change.earlier.value == u"12/24/2026";
    }
    EXPECT_TRUE(found);

    // A second unlock changes nothing more.
    upgraded.reset();
    const auto files = Files();
    auto again = Unlock(path);
    EXPECT_EQ(again->Format(), 3);
    EXPECT_EQ(Files(), files);
}

// Every write of the upgrade broken in turn (once, and from then on, as a
// full disk does): the unlock still opens the safe, and every later start
// finds the old safe or the upgraded one, whole, and upgrades it then.
TEST_F(Upgrade, AFailedWriteLeavesTheOldSafeOrTheUpgradedOneWhole) {
    SaveFiles();
    FailingFiles files;
    const auto open = [&](bool upgrade) {
        auto safe = std::make_unique<SafeDatabase>([&files]() -> MArkDatabase* {
            auto* db = new ark::ArkDatabase(&files);
            db->SetKeyCost(1, 8);
            return db;
        });
        safe->SetUpgradeAtUnlock(upgrade);
        if (!safe->Open(path.c_str()) || !safe->CheckPassword(kPassword))
            safe.reset();
        return safe;
    };

    RestoreFiles();
    files.Arm(0, false);
    ASSERT_EQ(open(true)->Format(), 3);
    const int64_t points = files.Count();
    ASSERT_GT(points, 10);
    for (const bool once : {true, false}) {
        for (int64_t at = 1; at <= points; ++at) {
            SCOPED_TRACE((once ? "fails once at write " : "fails from write ") +
                         std::to_string(at));
            RestoreFiles();
            files.Arm(at, once);
            // The old safe's own files are never written before the upgrade's
            // switch: a failure while the new one is written leaves it open.
            if (auto failed = open(true); !failed || failed->Format() != 3) {
                EXPECT_NE(failed, nullptr);
            }
            files.Arm(0, false);
            {
                auto opened = open(false);
                ASSERT_NE(opened, nullptr);
                ASSERT_TRUE(opened->Format() == 2 || opened->Format() == 3);
                FolderList list;
                ASSERT_TRUE(opened->LoadFolders(list));
                EXPECT_EQ(opened->Damage().unshownRecords, 0);
                EXPECT_EQ(opened->Damage().problems, 0u);
                if (opened->Format() == 2)
                    EXPECT_EQ(Read(list), before);
                else
                    ExpectUpgradedContent(Read(list));
            }
            auto upgraded = open(true);
            ASSERT_NE(upgraded, nullptr);
            // When the upgrade did not happen, what the folder held tells why.
            std::string names;
            for (const std::string& name : Files())
                names += name + " ";
            EXPECT_EQ(upgraded->Format(), 3)
                << "files: " << names << "read-only: " << upgraded->IsReadOnly()
                << ", problems: " << upgraded->Damage().problems;
            FolderList list;
            ASSERT_TRUE(upgraded->LoadFolders(list));
            ExpectUpgradedContent(Read(list));
            EXPECT_FALSE(fs::exists(folder + "/SafeUpgraded.ind"));
        }
    }
}

// The engine that wrote the upgraded safe goes on as the unlocked safe's
// (nothing read back): it holds the safe against a second writer, and what
// it writes next opens whole.
TEST_F(Upgrade, TheUnlockedSafeGoesOnWithTheEngineThatWroteIt) {
    auto upgraded = UnlockCheap();
    ASSERT_EQ(upgraded->Format(), 3);
    SafeDatabase second;
    EXPECT_FALSE(second.Open(path.c_str()));
    EXPECT_EQ(second.LastFailure(), SafeFailure::kInUse);
    FolderList list;
    ASSERT_TRUE(upgraded->LoadFolders(list));
    ASSERT_GT(list.Count(), 0u);
    const std::u16string folderName = list.At(0)->Name();
    ASSERT_TRUE(list.At(0)->AddCard(MakeCard({u"Added after the upgrade"})));
    upgraded.reset();

    auto again = UnlockCheap();
    FolderList reread;
    ASSERT_TRUE(again->LoadFolders(reread));
    EXPECT_EQ(again->Damage().problems, 0u);
    EXPECT_EQ(Read(reread)[folderName].count(u"Added after the upgrade"), 1u);
}

// A kept id that the new safe gave already (its random id base may be the
// old one's) draws a fresh new safe, at most three in all; any other
// failure draws none. When no safe could be written the old one stays open
// as it was, and nothing of the attempts is left.
TEST_F(Upgrade, AnIdClashDrawsAFreshSafeAtMostThreeTimes) {
    SaveFiles();
    struct Case {
        int32_t failure;  // what the new safe's first kept id meets
        int failing;      // in this many new safes in a row
        int format;       // the safe's format after the unlock
        int engines;      // engine objects made: the old safe's and one per new safe
    };
    const Case cases[] = {{kArkIdInUse, 1, 3, 3}, {kArkIdInUse, 3, 2, 4}, {kArkIoError, 1, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.failure) + " in " + std::to_string(c.failing));
        RestoreFiles();
        const auto files = Files();
        int made = 0;
        auto safe = UnlockCheap([&](MArkDatabase* db) -> MArkDatabase* {
            // Write 1 of a new safe is its meta record, write 2 its first kept id.
            if (++made >= 2 && made <= 1 + c.failing)
                return new clitest::FailingEngine(db, 2, -1, c.failure);
            return db;
        });
        EXPECT_EQ(safe->Format(), c.format);
        EXPECT_EQ(made, c.engines);
        FolderList list;
        ASSERT_TRUE(safe->LoadFolders(list));
        if (c.format == 3) {
            ExpectUpgradedContent(Read(list));
        } else {
            EXPECT_EQ(Read(list), before);
            EXPECT_EQ(Files(), files);
        }
    }
}

// Two devices that upgrade copies of one old safe apart derive the same
// lineage and identities, so the copies can still be merged.
TEST_F(Upgrade, CopiesUpgradedApartShareLineageAndIdentities) {
    const std::string twin = folder + "/Twin";
    fs::create_directory(twin);
    for (const char* ext : {".ind", ".dat", ".tmp"})
        if (fs::exists(folder + "/Safe" + ext))
            fs::copy_file(folder + "/Safe" + ext, twin + "/Safe" + ext);
    auto first = Unlock(path);
    FolderList one;
    ASSERT_TRUE(first->LoadFolders(one));
    auto second = Unlock(u"\\Twin\\Safe");
    FolderList two;
    ASSERT_TRUE(second->LoadFolders(two));
    ASSERT_EQ(second->Format(), 3);
    EXPECT_EQ(first->Meta()->lineage, second->Meta()->lineage);
    // Each copy's sync key is its own until a merge: only the lineage and
    // the identities are derived.
    ASSERT_EQ(one.Count(), two.Count());
    std::map<std::u16string, Identity> names;
    for (size_t f = 0; f < one.Count(); ++f) {
        names[one.At(f)->Name()] = one.At(f)->GetIdentity();
        for (size_t c = 0; c < one.At(f)->CardCount(); ++c)
            names[one.At(f)->CardAt(c)->Title()] = one.At(f)->CardAt(c)->GetIdentity();
    }
    for (size_t f = 0; f < two.Count(); ++f) {
        EXPECT_EQ(names[two.At(f)->Name()], two.At(f)->GetIdentity());
        for (size_t c = 0; c < two.At(f)->CardCount(); ++c)
            EXPECT_EQ(names[two.At(f)->CardAt(c)->Title()], two.At(f)->CardAt(c)->GetIdentity());
    }
}

// Reading never upgrades: neither a read-only open nor a caller that did not
// ask for it (zafora-cli).
TEST_F(Upgrade, OnlyTheProgramsUnlockUpgrades) {
    const auto files = Files();
    auto plain = Unlock(path, false);
    EXPECT_EQ(plain->Format(), 2);
    plain.reset();
    SafeDatabase reading;
    reading.SetUpgradeAtUnlock(true);
    ASSERT_TRUE(reading.OpenReadOnly(path.c_str()));
    ASSERT_TRUE(reading.CheckPassword(kPassword));
    EXPECT_EQ(reading.Format(), 2);
    reading.Close();
    EXPECT_EQ(Files(), files);
}

// The switch of files can stop after any of its renames; the next start
// completes it, and the safe opens upgraded and whole.
TEST_F(Upgrade, AnInterruptedSwitchIsCompletedAtTheNextStart) {
    // The upgraded safe beside the old one, as the upgrade writes it.
    {
        auto upgraded = Unlock(path);
        ASSERT_EQ(upgraded->Format(), 3);
    }
    std::vector<std::string> newFiles;
    for (const std::string& name : Files())
        if (name.rfind("Safe.", 0) == 0 && name.find(".bak") == std::string::npos)
            newFiles.push_back(name);
    const std::string saved = folder + "/saved";
    fs::create_directory(saved);
    for (const std::string& name : Files())
        if (fs::is_regular_file(folder + "/" + name))
            fs::copy_file(folder + "/" + name, saved + "/" + name);

    // The switch's renames, in order: old index, journal, data file set
    // aside; new data file, journal, index moved in.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"Safe.ind", "Safe.ind.x.pre-upgrade.bak"}, {"Safe.tmp", "Safe.tmp.x.pre-upgrade.bak"},
        {"Safe.dat", "Safe.dat.x.pre-upgrade.bak"}, {"SafeUpgraded.dat", "Safe.dat"},
        {"SafeUpgraded.tmp", "Safe.tmp"},
    };
    for (size_t stop = 1; stop <= steps.size(); ++stop) {
        SCOPED_TRACE(stop);
        // Back to the state before the switch: the old safe in place, the
        // upgraded one at SafeUpgraded.
        for (const std::string& name : Files())
            if (fs::is_regular_file(folder + "/" + name))
                fs::remove(folder + "/" + name);
        for (const auto& entry : fs::directory_iterator(saved)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".pre-upgrade.bak") != std::string::npos)
                continue;
            std::string to = name;
            if (name.rfind("Safe.", 0) == 0)
                to = "SafeUpgraded." + name.substr(5);  // the new files, not yet moved
            fs::copy_file(entry.path(), folder + "/" + to);
        }
        for (const auto& entry : fs::directory_iterator(saved)) {
            const std::string name = entry.path().filename().string();
            const size_t bak = name.find(".pre-upgrade.bak");
            if (bak != std::string::npos && name.rfind("Safe.", 0) == 0) {
                const std::string original = name.substr(0, 8);  // "Safe.ind"
                fs::copy_file(entry.path(), folder + "/" + original);
            }
        }
        for (size_t i = 0; i < stop; ++i)
            if (fs::exists(folder + "/" + steps[i].first))
                fs::rename(folder + "/" + steps[i].first, folder + "/" + steps[i].second);
        ASSERT_TRUE(FinishRepairSwitch(path, UpgradedSafePath(path), kPreUpgradeSuffix));
        auto opened = Unlock(path, false);
        EXPECT_EQ(opened->Format(), 3);
        FolderList list;
        ASSERT_TRUE(opened->LoadFolders(list));
        EXPECT_EQ(list.Count(), 4u);
        EXPECT_EQ(opened->Damage().unshownRecords, 0);
    }
}

}  // namespace
