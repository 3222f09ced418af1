// Which copy the engine trusts and what it says: the two copies of the key
// fields, a stretch without memory, and batches that fail.
#include <gtest/gtest.h>

#include "TestDb.h"

namespace arktest {
namespace {

constexpr size_t kKeyFields = 0x64;  // key blob .. key checksum: 0x64..0xD3
constexpr size_t kKeyFieldsEnd = 0xD4;

Bytes KeyFieldsOf(const Bytes& file) {
    return Bytes(file.begin() + kKeyFields, file.begin() + kKeyFieldsEnd);
}

Disk SmallDatabase(const char16_t* password = u"pw") {
    MemFs fs;
    auto db = CreateDb(fs, password);
    Add(db.get(), Text("first record"), 0, 1);
    Add(db.get(), Pattern(700, 2));
    db.reset();
    return fs.Current();
}

class KeyCopies : public CheapStretch {};

// The index's key checksum is damaged (its key fields are right) and the
// mirror carries other key fields with a checksum that matches them, as
// someone who can write the folder may leave it: the right password still
// opens, from the index's own fields.
TEST_F(KeyCopies, ACraftedMirrorDoesNotMakeTheRightPasswordWrong) {
    const Disk made = SmallDatabase();
    MemFs fs(made);
    fs.Contents(kInd)[0xCC] ^= 1;
    Bytes& mirror = fs.Contents(kTmp);
    mirror[0x70] ^= 0x20;
    ark::DatabaseHeader h = HeaderOf(mirror);
    ark::KeyChecksum(h, h.keyChecksum);
    std::memcpy(mirror.data(), &h, sizeof h);

    auto db = NewDb(fs);
    ASSERT_EQ(db->Open(kPath, kType), 0);
    ASSERT_EQ(db->CheckPassword(u"pw"), 1) << "damage is never called a wrong password";
    ArkCheckReport report;
    db->GetCheckReport(&report);
    EXPECT_EQ(report.problems, kArkProblemKeyFieldsRepaired);
    EXPECT_EQ(db->IsReadOnly(), 0);
    EXPECT_EQ(KeyFieldsOf(fs.Contents(kInd)), KeyFieldsOf(made.at(kInd)))
        << "the index file has its own key fields back, with a right checksum";
    db.reset();
    EXPECT_NE(OpenDb(fs), nullptr);
}

// A password change reached its commit (the marked journal holds the new key
// blob) but the index file was not rewritten yet. The index file's old blob
// still takes the old password, but the integrity code vouches for the new
// blob: the old password is wrong, and nothing is written.
TEST_F(KeyCopies, AfterACommittedPasswordChangeOnlyTheNewPasswordOpens) {
    MemFs fs(SmallDatabase(u"old"));
    const Bytes oldIndex = fs.Contents(kInd);
    {
        auto db = OpenDb(fs, u"old");
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(db->ChangePassword(u"old", u"new"), 0);
    }
    const Bytes newFields = KeyFieldsOf(fs.Contents(kInd));
    Bytes journal = fs.Contents(kTmp);
    journal[0x4C] |= 1;
    fs.Contents(kInd) = oldIndex;
    fs.Contents(kTmp) = journal;
    const Disk interrupted = fs.Current();

    auto db = NewDb(fs);
    ASSERT_EQ(db->Open(kPath, kType), 0);
    const uint64_t stretches = CryptTestingStretchCount();
    EXPECT_EQ(db->CheckPassword(u"old"), 0);
    EXPECT_EQ(db->LastFailure(), 0) << "a wrong password, not damage";
    EXPECT_EQ(CryptTestingStretchCount() - stretches, 2u) << "one stretch per copy";
    EXPECT_EQ(fs.Current(), interrupted);
    ASSERT_EQ(db->CheckPassword(u"new"), 1);
    EXPECT_EQ(db->IsReadOnly(), 0);
    ArkCheckReport report;
    db->GetCheckReport(&report);
    EXPECT_EQ(report.problems, 0u);
    db.reset();
    EXPECT_EQ(KeyFieldsOf(fs.Contents(kInd)), newFields);
    EXPECT_EQ(OpenDb(fs, u"old"), nullptr);
}

// One stretch per try while the two copies agree; two only while they differ.
TEST_F(KeyCopies, AWrongPasswordCostsASecondStretchOnlyWhenTheCopiesDiffer) {
    const Disk made = SmallDatabase();
    struct Case {
        const char* what;
        bool differ;
    } cases[] = {{"copies alike", false}, {"copies differ", true}};
    for (const Case& c : cases) {
        MemFs fs(made);
        if (c.differ) {
            Bytes& mirror = fs.Contents(kTmp);
            mirror[0x70] ^= 0x20;
            ark::DatabaseHeader h = HeaderOf(mirror);
            ark::KeyChecksum(h, h.keyChecksum);
            std::memcpy(mirror.data(), &h, sizeof h);
        }
        const Disk before = fs.Current();
        auto db = NewDb(fs);
        ASSERT_EQ(db->Open(kPath, kType), 0);
        const uint64_t stretches = CryptTestingStretchCount();
        EXPECT_EQ(db->CheckPassword(u"wrong"), 0) << c.what;
        EXPECT_EQ(db->LastFailure(), 0) << c.what;
        EXPECT_EQ(CryptTestingStretchCount() - stretches, c.differ ? 2u : 1u) << c.what;
        db.reset();
        EXPECT_EQ(fs.Current(), before) << c.what;
    }
}

TEST_F(KeyCopies, AStretchWithoutMemoryIsNotAWrongPassword) {
    MemFs fs(SmallDatabase());
    const Disk before = fs.Current();
    auto db = NewDb(fs);
    ASSERT_EQ(db->Open(kPath, kType), 0);
    CryptTestingFailStretches(1);
    EXPECT_EQ(db->CheckPassword(u"pw"), 0);
    EXPECT_EQ(db->LastFailure(), kArkNoMemory);
    EXPECT_EQ(fs.Current(), before);
    EXPECT_EQ(db->CheckPassword(u"pw"), 1) << "with memory, the same password opens";
    EXPECT_EQ(db->LastFailure(), 0);
}

class Batches : public CheapStretch {
protected:
    // A database with a free chain (a deleted record) and a data file that
    // ends inside a page.
    void SetUp() override {
        CheapStretch::SetUp();
        auto db = CreateDb(fs);
        kept = Add(db.get(), Pattern(900, 1));
        deleted = Add(db.get(), Pattern(1500, 2));
        last = Add(db.get(), Pattern(600, 3));
        ASSERT_EQ(db->DeleteRecord(deleted, 0), 0);
        db.reset();
        ASSERT_NE(fs.Contents(kDat).size() % 1024, 0u);
        before = fs.Current();
    }

    // Adds records until the page cache must write pages out, revives the
    // deleted record and rewrites another.
    void ManyChanges(ark::ArkDatabase* db) {
        db->BeginBatch();
        for (int i = 0; i < 60; ++i)
            Add(db, Pattern(1000, 10 + i));
        Add(db, Pattern(200, 7), 0, 0, deleted);
        const Bytes changed = Pattern(400, 8);
        ASSERT_EQ(db->WriteRecord(kept, changed.data(), 400), 0);
    }

    MemFs fs;
    Disk before;
    uint32_t kept = 0, deleted = 0, last = 0;
};

TEST_F(Batches, ABatchLeftUnfinishedLeavesTheFilesAsTheyWere) {
    auto db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    ManyChanges(db.get());
    db.reset();  // closed without EndBatch: the batch is lost
    EXPECT_EQ(fs.Current(), before) << "byte for byte, the data file too";
    auto again = OpenDb(fs);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ReadAll(again.get(), kept), Pattern(900, 1));
    EXPECT_EQ(ReadAll(again.get(), last), Pattern(600, 3));
}

TEST_F(Batches, ABatchWhoseSaveFailsLeavesTheFilesAndMemoryAsTheyWere) {
    auto db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    const Disk settled = fs.Current();
    ManyChanges(db.get());
    // The next write fails: the save at EndBatch cannot commit.
    fs.Arm(Fault::kErrorOnce, 1);
    EXPECT_NE(db->EndBatch(), 0);
    EXPECT_EQ(fs.Current().at(kDat), settled.at(kDat));
    EXPECT_EQ(ReadAll(db.get(), kept), Pattern(900, 1)) << "memory is as before the batch";
    uint16_t flags = 0;
    ASSERT_EQ(db->GetRecordFlags(deleted, &flags), 0);
    EXPECT_EQ(flags & 1, 1) << "the revived record is deleted again";
    // The database goes on working after the failed batch.
    const uint32_t fresh = Add(db.get(), Text("after"));
    EXPECT_EQ(ReadAll(db.get(), fresh), Text("after"));
    db.reset();
    auto again = OpenDb(fs);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ReadAll(again.get(), fresh), Text("after"));
    EXPECT_EQ(ReadAll(again.get(), kept), Pattern(900, 1));
}

TEST_F(Batches, ABatchOnlyAppendsWhileASingleWriteReusesAFreeChain) {
    const int32_t end = static_cast<int32_t>(fs.Contents(kDat).size());
    uint32_t batched = 0, single = 0;
    {
        auto db = OpenDb(fs);
        ASSERT_NE(db, nullptr);
        db->BeginBatch();
        batched = Add(db.get(), Pattern(500, 4));
        ASSERT_EQ(db->EndBatch(), 0);
        single = Add(db.get(), Pattern(500, 5));
    }
    const Bytes& index = fs.Contents(kInd);
    auto firstBlock = [&](uint32_t id) {
        for (int i = 0; i < HeaderOf(index).entryCount; ++i)
            if (EntryOf(index, i).id == id)
                return EntryOf(index, i).firstBlock;
        return -1;
    };
    EXPECT_GE(firstBlock(batched), end) << "appended past the data file's end at the start";
    EXPECT_GE(firstBlock(single), 0);
    EXPECT_LT(firstBlock(single), end) << "outside a batch the deleted record's chain is reused";
}

}  // namespace
}  // namespace arktest
