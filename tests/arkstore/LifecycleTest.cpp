// Open and create sequences, header accessors, batch mode, purge,
// empty copies and the limits on names and paths.
#include <gtest/gtest.h>

#include "TestDb.h"

namespace arktest {
namespace {

// Drives one database at a time through create, open, batch, purge and empty-copy calls on a
// MemFs, then checks both the engine's answers and the raw bytes of the three files under kInd,
// kTmp and kDat. Each test builds its own MemFs, so no file carries over between tests. Many tests
// close a database by resetting its pointer or leaving a scope and reopen it through a new object,
// so they check what reached the MemFs, not what the old object still holds in memory.
class Lifecycle : public CheapStretch {};

TEST_F(Lifecycle, CreateFillsTheHeader) {
    MemFs fs;
    // With a 256-byte block the payload is 252, because each block starts with a 4-byte link to
    // the next; the old-way loader reads blocks as 4 + payloadSize by the same sum.
    auto db = CreateDb(fs, nullptr, 256);
    EXPECT_EQ(std::u16string(db->GetName()), u"Safe");
    EXPECT_EQ(db->GetPayloadSize(), 252);
    EXPECT_EQ(db->GetUserWord(), 0);
    EXPECT_EQ(db->GetReservedWord(), 0);
    EXPECT_EQ(db->GetReservedLong(), 0u);
    EXPECT_EQ(db->GetCreationTime(), db->GetModificationTime());
    EXPECT_EQ(db->HasPassword(), 0);
    ark::DatabaseHeader h = HeaderOf(fs.Contents(kInd));
    // The id base in the new header has its low 16 bits and its top bit clear, and the last id
    // still equals it because no record has been added yet.
    EXPECT_EQ(h.idBase & 0xFFFFu, 0u);
    EXPECT_EQ(h.idBase & 0x80000000u, 0u);
    EXPECT_EQ(h.lastId, h.idBase);
    EXPECT_EQ(h.typeId, kType);
    // A fresh database is only its 240-byte index: neither the journal nor the data file has been
    // written.
    EXPECT_EQ(fs.Contents(kInd).size(), 240u);
    EXPECT_TRUE(fs.Contents(kTmp).empty());
    EXPECT_TRUE(fs.Contents(kDat).empty());
}

TEST_F(Lifecycle, OpenWithOtherTypeIdIsRefusedAndClosesEverything) {
    MemFs fs;
    CreateDb(fs);
    auto db = NewDb(fs);
    // Freeing the refused object and opening again through OpenDb only succeeds if no file was
    // left open, because MemFile::Open refuses any file still open for writing.
    EXPECT_EQ(db->Open(kPath, kType + 1), kArkWrongType);
    db.reset();
    // No file stayed open: a new object opens all three.
    EXPECT_NE(OpenDb(fs), nullptr);
}

TEST_F(Lifecycle, MissingFiles) {
    MemFs fs;
    CreateDb(fs);
    fs.Delete(kTmp);
    EXPECT_NE(OpenDb(fs), nullptr) << "a missing journal is created";
    EXPECT_TRUE(fs.Has(kTmp));
    const Bytes data = fs.Contents(kDat);
    fs.Delete(kDat);
    // A missing data file is not created the way a missing journal is; the open fails with
    // kArkPathNotFound.
    EXPECT_EQ(NewDb(fs)->Open(kPath, kType), kArkPathNotFound);
    // The failed open closed the index and the journal again.
    fs.Contents(kDat) = data;
    EXPECT_NE(OpenDb(fs), nullptr);
    fs.Delete(kInd);
    EXPECT_NE(OpenDb(fs), nullptr) << "the index is rebuilt from its mirror in the journal";
    EXPECT_TRUE(fs.Has(kInd));
    fs.Delete(kInd);
    fs.Contents(kTmp).clear();  // an empty journal holds no copy
    // With the index gone and no copy in the journal, the open fails as if there were no database,
    // and it fails the same way once the journal file is deleted too.
    EXPECT_EQ(NewDb(fs)->Open(kPath, kType), kArkPathNotFound);
    fs.Delete(kTmp);
    EXPECT_EQ(NewDb(fs)->Open(kPath, kType), kArkPathNotFound);
}

TEST_F(Lifecycle, CreateOverAnExistingDatabaseEmptiesIt) {
    MemFs fs;
    {
        auto db = CreateDb(fs);
        Add(db.get(), Text("secret"));
    }
    auto db = CreateDb(fs);
    // The count starts at -1 so that a call that never sets it cannot pass as an empty result.
    int32_t count = -1;
    db->FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(fs.Contents(kDat).empty());
    EXPECT_EQ(fs.Contents(kInd).size(), 240u);
}

TEST_F(Lifecycle, NamesAndPathsOverTheLimitsAreRefused) {
    MemFs fs;
    // A 31-character name is accepted and a 32-character one is refused. Each Create runs on a
    // temporary object, so its files are closed again before the next line.
    EXPECT_EQ(NewDb(fs)->Create(kPath, kType, u"0123456789012345678901234567890", 1, 256), 0);
    EXPECT_EQ(NewDb(fs)->Create(u"/b", kType, u"01234567890123456789012345678901", 1, 256),
              kArkOpenFailed);
    // Paths follow the same pattern: 251 characters are accepted and 252 are refused by Create,
    // Open and CreateEmptyCopy alike.
    std::u16string longest(251, u'a'), tooLong(252, u'a');
    EXPECT_EQ(NewDb(fs)->Create(longest.c_str(), kType, u"n", 1, 256), 0);
    EXPECT_EQ(NewDb(fs)->Create(tooLong.c_str(), kType, u"n", 1, 256), kArkOpenFailed);
    EXPECT_EQ(NewDb(fs)->Open(tooLong.c_str(), kType), kArkOpenFailed);
    auto db = CreateDb(fs);
    EXPECT_EQ(db->GetChangeAccess()->CreateEmptyCopy(tooLong.c_str()), kArkOpenFailed);
    // A block size of 4 is refused; by the sum above it would leave a payload of 0.
    EXPECT_EQ(NewDb(fs)->Create(u"/c", kType, u"n", 1, 4), kArkOpenFailed);
}

TEST_F(Lifecycle, SecondWriterIsDenied) {
    MemFs fs;
    auto db = CreateDb(fs);
    auto second = NewDb(fs);
    // The first database still holds its files for writing, so a second opener gets kArkOpenFailed
    // until that database is released.
    EXPECT_EQ(second->Open(kPath, kType), kArkOpenFailed);
    db.reset();
    auto third = NewDb(fs);
    EXPECT_EQ(third->Open(kPath, kType), 0);
}

TEST_F(Lifecycle, SetUserWordIsSaved) {
    MemFs fs;
    {
        auto db = CreateDb(fs);
        EXPECT_EQ(db->SetUserWord(0xBEEF), 0);
    }
    EXPECT_EQ(OpenDb(fs)->GetUserWord(), 0xBEEF);
}

TEST_F(Lifecycle, BatchSavesOnceAtEndBatch) {
    MemFs fs;
    auto db = CreateDb(fs);
    Add(db.get(), Text("a"));
    const Bytes before = fs.Contents(kInd);
    // Inside a batch the index bytes stay as they were before the batch, through both an add and a
    // kind change; EndBatch writes them once, and the reopened database sees kind 7.
    db->BeginBatch();
    uint32_t b = Add(db.get(), Text("b"));
    db->SetRecordKind(b, 7);
    EXPECT_EQ(fs.Contents(kInd), before) << "nothing is saved inside a batch";
    EXPECT_EQ(db->EndBatch(), 0);
    EXPECT_NE(fs.Contents(kInd), before);
    db.reset();
    uint16_t kind = 0;
    auto again = OpenDb(fs);
    EXPECT_EQ(again->GetRecordKind(b, &kind), 0);
    EXPECT_EQ(kind, 7);
}

TEST_F(Lifecycle, UnfinishedBatchIsLost) {
    MemFs fs;
    uint32_t b = 0;
    {
        auto db = CreateDb(fs);
        db->BeginBatch();
        b = Add(db.get(), Text("b"));
    }
    int32_t length = 0;
    EXPECT_EQ(OpenDb(fs)->GetRecordSize(b, &length), kArkNotFound);
}

TEST_F(Lifecycle, PurgeAllKeepsThePassword) {
    MemFs fs;
    {
        auto db = CreateDb(fs);
        for (int i = 0; i < 5; ++i)
            Add(db.get(), Pattern(600, i));
        // After PurgeAll the index is back to its bare 240 bytes and the data file is empty. A
        // reopen with the password CreateDb set still works, and a new record can be added and
        // read back.
        EXPECT_EQ(db->GetChangeAccess()->PurgeAll(), 0);
    }
    EXPECT_EQ(fs.Contents(kInd).size(), 240u);
    EXPECT_TRUE(fs.Contents(kDat).empty());
    auto db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    int32_t count = -1;
    db->FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0);
    EXPECT_EQ(count, 0);
    uint32_t id = Add(db.get(), Text("after"));
    EXPECT_EQ(ReadAll(db.get(), id), Text("after"));
}

TEST_F(Lifecycle, PurgeAllInsideABatchIsSavedBeforeTheFilesAreCut) {
    MemFs fs;
    {
        auto db = CreateDb(fs);
        for (int i = 0; i < 3; ++i)
            Add(db.get(), Pattern(300, i));
        db->BeginBatch();
        // PurgeAll writes its result even though the batch is never ended, unlike the add in the
        // test before.
        EXPECT_EQ(db->GetChangeAccess()->PurgeAll(), 0);
    }  // the batch never ends
    auto db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    int32_t count = -1;
    db->FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0);
    EXPECT_EQ(count, 0);
}

TEST_F(Lifecycle, EmptyCopyOpensWithTheSamePassword) {
    MemFs fs;
    auto db = CreateDb(fs, u"copy me");
    Add(db.get(), Text("not copied"));
    db->SetUserWord(3);
    // The copy has no journal file, an empty data file and a bare index. It keeps the password,
    // user word and name, but not the record.
    EXPECT_EQ(db->GetChangeAccess()->CreateEmptyCopy(u"/copy"), 0);
    EXPECT_FALSE(fs.Has(u"/copy.tmp"));
    EXPECT_TRUE(fs.Contents(u"/copy.dat").empty());
    EXPECT_EQ(fs.Contents(u"/copy.ind").size(), 240u);
    auto copy = NewDb(fs);
    ASSERT_EQ(copy->Open(u"/copy", kType), 0);
    EXPECT_EQ(copy->CheckPassword(u"copy me"), 1);
    EXPECT_EQ(copy->GetUserWord(), 3);
    EXPECT_EQ(std::u16string(copy->GetName()), u"Safe");
    int32_t count = -1;
    copy->FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0);
    EXPECT_EQ(count, 0);
}

TEST_F(Lifecycle, OperationsWithoutInitializeOrOpenFailCleanly) {
    // A default-constructed database has no file factory: Open returns kArkNotOpen, AddRecord
    // fails, CheckPassword says no, and FindRecords succeeds with a count of 0.
    ark::ArkDatabase db;
    EXPECT_EQ(db.Open(kPath, kType), kArkNotOpen);
    uint32_t id = 0;
    EXPECT_NE(db.AddRecord(0, "x", 1, &id, 0), 0);
    EXPECT_EQ(db.CheckPassword(u"x"), 0);
    int32_t count = -1;
    EXPECT_EQ(db.FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0), 0);
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace arktest
