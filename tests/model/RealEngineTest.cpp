// The model over the real engine and the program's own resources.
#include <algorithm>
#include <fstream>
#include <vector>

#include "arkstore/Arkstore.h"
#include "model/MetaRecord.h"
#include "model/TemplateList.h"
#include "resources/ProgramResources.h"
#include "tests/model/ModelFixture.h"

namespace {

// Runs the model tests over the real engine with the program's own resources registered. Both are
// set before ModelFixture::SetUp, so the base setup already runs with them.
class RealEngine : public ModelFixture {
protected:
    void SetUp() override {
        RegisterZaforaResources();
        UseRealEngine();
        ModelFixture::SetUp();
    }
    // Dereferences the safe's engine without a check, so it needs a safe whose engine is set, as
    // after SetUp.
    MArkDatabase& Engine() { return *safe->Engine(); }
};

// Safes of the earlier format, which the program still opens and changes.
class RealEngineFormat2 : public RealEngine {
protected:
    void SetUp() override {
        // Set before RealEngine::SetUp so that the base setup already works in the earlier format.
        realFormat = 2;
        RealEngine::SetUp();
    }
};

TEST_F(RealEngineFormat2, SeedSamplesGivesThreeFoldersAndFourCardsAllWithTimeZero) {
    ASSERT_TRUE(safe->SeedSamples(SafeDatabase::kSampleRecords));
    int32_t count = 0;
    // With no id array, FindRecords only reports through count how many records match.
    ASSERT_EQ(Engine().FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0), 0);
    EXPECT_EQ(count, 7);
    // Each seeded record carries change time zero. Id 6 is not among the seven checked.
    for (uint32_t id : {4u, 5u, 7u, 8u, 9u, 10u, 11u})
        EXPECT_EQ(Engine().GetChangeAccess()->GetRecordTime(id), 0u) << id;
    // Reopen reads the folder list back from the records. Sort then puts the three names in the
    // order Business, Personal, Samples, so the samples folder is at index 2.
    Reopen();
    folders->Sort();
    ASSERT_EQ(folders->Count(), 3u);
    EXPECT_EQ(folders->At(0)->Name(), u"Business");
    EXPECT_EQ(folders->At(1)->Name(), u"Personal");
    Folder* samples = folders->At(2);
    EXPECT_EQ(samples->Name(), u"Samples");
    ASSERT_EQ(samples->CardCount(), 4u);
    EXPECT_EQ(folders->At(0)->CardCount(), 0u);
    EXPECT_EQ(folders->At(1)->CardCount(), 0u);
    // Sorted by title: the bank, the lock, the computer login, the card brand.
    EXPECT_EQ(samples->CardAt(0)->Title(), u"Gym locker");
    EXPECT_EQ(samples->CardAt(1)->Title(), u"Harbor Trust");
    EXPECT_EQ(samples->CardAt(2)->Title(), u"Office computer");
    EXPECT_EQ(samples->CardAt(3)->Title(), u"VISA");
    // New records take ids above the samples'.
    Folder* added = AddFolder(u"Added");
    EXPECT_GT(added->Id(), 65535u);
}

// The lock wipes every text in place; after the safe is opened again the
// same objects get their texts back from their records, in the same order,
// and a card without values is kept (only the first load removes those).
// The meta record (lineage, sync key, marks) comes back with them.
TEST_F(RealEngine, ScrubbedFoldersAreReadBackIntoTheSameObjects) {
    ASSERT_TRUE(safe->SeedSamples(SafeDatabase::kSampleRecords));
    Reopen();
    ASSERT_NE(safe->Meta(), nullptr);
    // Kept so the meta record read back after the lock can be compared with this one.
    const Identity lineage = safe->Meta()->lineage;
    folders->Sort();
    Folder* samples = folders->At(2);
    // A card whose only text is empty. It is added after the four samples, so it stays last, at
    // index 4, after the reload.
    Card* empty = AddCard(samples, {u""});
    Card* lock = samples->CardAt(0);
    ASSERT_EQ(lock->Title(), u"Gym locker");
    const Field* code = lock->FieldAt(2);
    ASSERT_EQ(code->Value(), u"2468");

    // Scrub empties names, titles and field texts in place but keeps the objects and their field
    // counts, as the checks below show.
    folders->Scrub();
    EXPECT_EQ(samples->Name(), u"");
    for (size_t i = 0; i < samples->CardCount(); ++i) {
        EXPECT_EQ(samples->CardAt(i)->Title(), u"");
        EXPECT_EQ(samples->CardAt(i)->FieldAt(0)->Name(), u"");
    }
    EXPECT_EQ(lock->FieldCount(), 4u);  // the fields stay, empty

    safe->Close();
    // With the safe closed there is no engine to read from, so the reload reports failure.
    EXPECT_FALSE(safe->ReloadFolders(*folders));  // nothing open
    ASSERT_TRUE(safe->Open(path.c_str()));
    ASSERT_TRUE(safe->CheckPassword(kFakePassword));
    EXPECT_EQ(safe->Meta(), nullptr) << "not read at the open";
    // The reload refills the existing Folder and Card objects rather than making new ones, which
    // the pointer checks below rely on. It also reads the meta record that the open left unread.
    ASSERT_TRUE(safe->ReloadFolders(*folders));
    ASSERT_NE(safe->Meta(), nullptr);
    EXPECT_EQ(safe->Meta()->lineage, lineage);
    ASSERT_EQ(folders->At(2), samples);
    EXPECT_EQ(samples->Name(), u"Samples");
    ASSERT_EQ(samples->CardCount(), 5u);
    EXPECT_EQ(samples->CardAt(0), lock);
    EXPECT_EQ(lock->Title(), u"Gym locker");
    EXPECT_EQ(lock->FieldAt(2)->Value(), u"2468");
    EXPECT_EQ(samples->CardAt(4), empty);
    EXPECT_EQ(empty->FieldAt(0)->Name(), u"Name");

    // A record that cannot be read: its card stays empty, the others are read.
    empty->SetId(999999);
    folders->Scrub();
    // The reload returns false when one record fails, yet it still reads every other card, as the
    // locker's title shows.
    EXPECT_FALSE(safe->ReloadFolders(*folders));
    EXPECT_EQ(lock->Title(), u"Gym locker");
    // The unreadable card keeps its single field, still scrubbed.
    EXPECT_EQ(empty->FieldCount(), 1u);
    EXPECT_EQ(empty->FieldAt(0)->Name(), u"");
}

TEST_F(RealEngineFormat2, MovedCardLeavesADeletedRecordUnderTheTarget) {
    Folder* from = AddFolder(u"From");
    Folder* to = AddFolder(u"To");
    Card* card = AddCard(from, {u"travelling"});
    const uint32_t oldId = card->Id();
    const uint32_t target = to->Id();
    // The move leaves the card's old record under the target folder and takes it off the live
    // list. The card itself gets a new record.
    ASSERT_TRUE(folders->MoveCard(to, card));
    uint32_t parent = 0;
    ASSERT_EQ(Engine().GetRecordParent(oldId, &parent), 0);
    EXPECT_EQ(parent, target);
    // count goes in as the array's capacity, 16, and comes back as the number of live ids, so the
    // vector is cut to that size.
    std::vector<uint32_t> live(16);
    int32_t count = static_cast<int32_t>(live.size());
    ASSERT_EQ(Engine().FindRecords(0xFFFFFFFF, live.data(), &count, 0, 0, 0), 0);
    live.resize(static_cast<size_t>(count));
    EXPECT_EQ(std::count(live.begin(), live.end(), oldId), 0);  // deleted
    Reopen();
    // After reopening, the target holds one card with a fresh id.
    Folder* moved = folders->FindById(target);
    ASSERT_EQ(moved->CardCount(), 1u);
    EXPECT_NE(moved->CardAt(0)->Id(), oldId);
    // Whichever of the first two folders is named From must hold no cards. The check does not
    // depend on the order of the folders after reopening.
    EXPECT_EQ(folders->At(0)->Name() == u"From" ? folders->At(0)->CardCount()
                                                : folders->At(1)->CardCount(),
              0u);
}

TEST_F(RealEngineFormat2, RemovedFolderTakesItsCardsAlong) {
    Folder* drop = AddFolder(u"Drop");
    AddCard(drop, {u"one"});
    AddCard(drop, {u"two"});
    AddFolder(u"Keep");
    // Removing the first folder, Drop, also removes its two card records. Only Keep's record is
    // left, so the count is 1.
    ASSERT_TRUE(folders->RemoveAt(0));
    Reopen();
    ASSERT_EQ(folders->Count(), 1u);
    EXPECT_EQ(folders->At(0)->Name(), u"Keep");
    int32_t count = 0;
    Engine().FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0);
    EXPECT_EQ(count, 1);
}

TEST_F(RealEngine, ProgramTemplatesLoad) {
    TemplateList list;
    ASSERT_TRUE(safe->LoadTemplates(SafeDatabase::kTemplateRecords, &list));
    // 34 templates in all. Index 25 is the passport, 22 is one whose first value is Master Card,
    // and 32 is one whose first field is a phone.
    ASSERT_EQ(list.Count(), 34u);
    const CardTemplate* passport = list.At(25);
    EXPECT_EQ(passport->DisplayName(), u"Passport info");
    EXPECT_EQ(passport->Icon(), 18);
    ASSERT_EQ(passport->FieldCount(), 11u);
    EXPECT_EQ(passport->FieldAt(5)->Name(), u"Birth");
    EXPECT_EQ(passport->FieldAt(5)->Type(), kFieldDate);
    EXPECT_EQ(list.At(22)->FieldAt(0)->Value(), u"Master Card");
    EXPECT_EQ(list.At(32)->FieldAt(0)->Type(), kFieldPhone);
}

// The safe's path is a device path: it lies inside the device folder.
TEST(SafeDatabaseFiles, ExistsLooksForTheIndexFileOnly) {
    char pattern[] = "/tmp/zafora-exists-XXXXXX";
    // mkdtemp replaces the XXXXXX with a unique name and creates that folder. A null result means
    // no folder was made.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // Device paths from here on resolve inside dir, so \Safe names dir/Safe.dat and dir/Safe.ind.
    platform::SetDeviceFolder(dir);
    const std::u16string safe = u"\\Safe";
    EXPECT_FALSE(SafeDatabase::Exists(safe.c_str()));
    { std::ofstream(dir + "/Safe.dat") << "x"; }
    // A data file alone is not enough. Exists turns true only once the .ind file is there.
    EXPECT_FALSE(SafeDatabase::Exists(safe.c_str()));
    { std::ofstream(dir + "/Safe.ind") << "x"; }
    EXPECT_TRUE(SafeDatabase::Exists(safe.c_str()));
    SafeDatabase unopened;
    // A safe that was never opened refuses both to check and to change a password.
    EXPECT_FALSE(unopened.CheckPassword(u"anything"));
    EXPECT_FALSE(unopened.ChangePassword(u"a", u"b"));
    std::filesystem::remove_all(dir);
}

TEST(SafeDatabaseFiles, WrongPasswordIsRefusedAfterReopen) {
    char pattern[] = "/tmp/zafora-pass-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    platform::SetDeviceFolder(dir);
    const std::u16string path = u"\\Program Files\\Zafora\\Safe";
    // The host folders for the nested device path are made before Create.
    std::filesystem::create_directories(dir + "/Program Files/Zafora");
    {
        // Each SafeDatabase lives in its own scope, so it is destroyed before the next one opens
        // the files.
        SafeDatabase safe;
        ASSERT_TRUE(safe.Create(path.c_str()));
        ASSERT_TRUE(safe.SetPassword(u"correct horse"));
    }
    {
        SafeDatabase safe;
        ASSERT_TRUE(safe.Open(path.c_str()));
        // The wrong password is refused and the right one accepted. The password is then changed
        // on the same open safe.
        EXPECT_FALSE(safe.CheckPassword(u"wrong"));
        EXPECT_TRUE(safe.CheckPassword(u"correct horse"));
        EXPECT_TRUE(safe.ChangePassword(u"correct horse", u"battery"));
    }
    // A third open shows the change was saved: the new password unlocks it.
    SafeDatabase again;
    ASSERT_TRUE(again.Open(path.c_str()));
    EXPECT_TRUE(again.CheckPassword(u"battery"));
    // The index file lies under the device folder, at the host form of the nested path.
    EXPECT_TRUE(std::filesystem::exists(dir + "/Program Files/Zafora/Safe.ind"));
    std::filesystem::remove_all(dir);
}

}  // namespace
