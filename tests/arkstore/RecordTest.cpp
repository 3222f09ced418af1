// Records, ids, times, blocks, holders, tombstones and finding.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestDb.h"

namespace arktest {
namespace {

class Records : public CheapStretch {
protected:
    // The base SetUp comes first so the cheap key stretch is in force before CreateDb makes the
    // database with password "pw" and 256-byte blocks.
    void SetUp() override {
        CheapStretch::SetUp();
        db = CreateDb(fs);
    }
    // FindRecords is called twice: first with no buffer to learn the count, then to fill a vector
    // of that size. The second call is skipped when nothing matched.
    std::vector<uint32_t> Find(uint32_t parent, uint16_t value, uint16_t mask, int32_t mode) {
        int32_t count = -1;
        EXPECT_EQ(db->FindRecords(parent, nullptr, &count, value, mask, mode), 0);
        std::vector<uint32_t> ids(static_cast<size_t>(count));
        if (count > 0)
            db->FindRecords(parent, ids.data(), &count, value, mask, mode);
        return ids;
    }
    uint16_t Flags(uint32_t id) {
        // A lookup that leaves f untouched gives 0xFFFF. The tests below read 2 for a live record
        // and 3 for a deleted one.
        uint16_t f = 0xFFFF;
        db->GetChangeAccess()->GetRecordFlags(id, &f);
        return f;
    }
    // With 256-byte blocks this is 256 times the number of blocks in the data file.
    int32_t DataSize() { return static_cast<int32_t>(fs.Contents(kDat).size()); }

    MemFs fs;
    std::unique_ptr<ark::ArkDatabase> db;
};

TEST_F(Records, AddReadAndRewriteAtEveryLength) {
    std::vector<uint32_t> ids;
    // 1008 bytes fill exactly four blocks (1024 bytes, tested below), so a block carries 252 bytes
    // of content. The lengths 251 to 253 and 504 to 505 sit on the edges of one and two blocks.
    const size_t lengths[] = {0, 1, 251, 252, 253, 504, 505, 1024, 3000, 20000};
    for (size_t n : lengths)
        ids.push_back(Add(db.get(), Pattern(n, n)));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ReadAll(db.get(), ids[i]), Pattern(lengths[i], lengths[i]));
    for (size_t i = 0; i < ids.size(); ++i) {
        // Each record is rewritten with the length used three places further on, so records both
        // grow and shrink. Reopening the database afterwards shows that the rewrites reached the
        // files.
        const Bytes next = Pattern(lengths[(i + 3) % 10], i);
        ASSERT_EQ(db->WriteRecord(ids[i], next.data(), static_cast<int32_t>(next.size())), 0);
    }
    db.reset();
    db = OpenDb(fs);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ReadAll(db.get(), ids[i]), Pattern(lengths[(i + 3) % 10], i));
}

TEST_F(Records, GeneratedIdsCountUpFromTheIdBase) {
    const ark::DatabaseHeader h = HeaderOf(fs.Contents(kInd));
    EXPECT_EQ(Add(db.get(), Text("a")), h.idBase + 1);
    EXPECT_EQ(Add(db.get(), Text("b")), h.idBase + 2);
    // An id that the caller asks for is used as it is and does not move the counter: the next
    // generated id is still idBase + 3.
    EXPECT_EQ(Add(db.get(), Text("c"), 0, 0, 70000), 70000u);
    EXPECT_EQ(Add(db.get(), Text("d")), h.idBase + 3);
}

TEST_F(Records, RecordTimes) {
    uint32_t small = Add(db.get(), Text("x"), 0, 0, 65535);
    uint32_t large = Add(db.get(), Text("y"), 0, 0, 65536);
    uint32_t generated = Add(db.get(), Text("z"));
    MArkChangeAccess* access = db->GetChangeAccess();
    // A caller's id of 65535 or less has time 0, while 65536 and generated ids get a time.
    EXPECT_EQ(access->GetRecordTime(small), 0u);
    EXPECT_NE(access->GetRecordTime(large), 0u);
    EXPECT_NE(access->GetRecordTime(generated), 0u);
    EXPECT_EQ(access->GetRecordTime(12345678), 0u) << "no entry: 0, not an error";
}

TEST_F(Records, AddWithTheIdOfALiveRecordIsRefused) {
    uint32_t id = Add(db.get(), Text("a"));
    uint32_t same = id;
    // The id is preset to a live record's id, so the add is refused and the old content stays.
    EXPECT_EQ(db->AddRecord(0, "b", 1, &same, 0), kArkIdInUse);
    EXPECT_EQ(ReadAll(db.get(), id), Text("a"));
}

TEST_F(Records, AddWithTheIdOfADeletedRecordRevivesItsEntryAndBlocks) {
    uint32_t id = Add(db.get(), Pattern(600, 1));
    Add(db.get(), Text("other"));
    const int32_t size = DataSize();
    ASSERT_EQ(db->DeleteRecord(id, 0), 0);
    // The 600-byte record held three blocks, and 500 bytes fit in them, so the file does not grow.
    // The revived entry takes the new parent 9, and its flags go back to the live value 2.
    EXPECT_EQ(Add(db.get(), Pattern(500, 2), 9, 4, id), id);
    EXPECT_EQ(ReadAll(db.get(), id), Pattern(500, 2));
    EXPECT_EQ(DataSize(), size) << "the revived entry reuses its blocks";
    EXPECT_EQ(Flags(id), 2);
    uint32_t parent = 0;
    db->GetRecordParent(id, &parent);
    EXPECT_EQ(parent, 9u);
}

TEST_F(Records, ZeroLengthRecordOwnsOneBlock) {
    uint32_t id = Add(db.get(), Bytes());
    // Even an empty record takes one 256-byte block, here at offset 0.
    EXPECT_EQ(DataSize(), 256);
    EXPECT_EQ(EntryOf(fs.Contents(kInd), 0).firstBlock, 0);
    bool ok = false;
    EXPECT_TRUE(ReadAll(db.get(), id, &ok).empty());
    EXPECT_TRUE(ok);
}

TEST_F(Records, ShrinkingPutsTheOldChainInAHolderThatTheNextWriteTakes) {
    uint32_t id = Add(db.get(), Pattern(252 * 4, 1));
    EXPECT_EQ(DataSize(), 1024);
    const Bytes shorter = Pattern(100, 2);
    ASSERT_EQ(db->WriteRecord(id, shorter.data(), 100), 0);
    EXPECT_EQ(ReadAll(db.get(), id), shorter);
    // The shorter content goes into a new fifth block (1280 = 5 × 256) and is not written over the
    // old chain. The old four-block chain goes to a holder entry.
    EXPECT_EQ(DataSize(), 1280) << "the new bytes went to a new block (issue 9)";
    int32_t count = 0;
    db->GetChangeAccess()->FindRecordsByFlags(nullptr, &count, 1, 1, 0);
    ASSERT_EQ(count, 1) << "one holder";
    // holderId starts at 1, so reading 0 shows the call wrote the holder's id.
    uint32_t holderId = 1;
    db->GetChangeAccess()->FindRecordsByFlags(&holderId, &count, 1, 1, 0);
    EXPECT_EQ(holderId, 0u);
    // 756 bytes need three blocks, and they come from the holder's four, so the file stays at
    // 1280. The first record still reads back its own 100 bytes.
    uint32_t next = Add(db.get(), Pattern(252 * 3, 3));
    EXPECT_EQ(DataSize(), 1280) << "the holder's blocks are reused before the file grows";
    EXPECT_EQ(ReadAll(db.get(), next), Pattern(252 * 3, 3));
    EXPECT_EQ(ReadAll(db.get(), id), shorter);
}

TEST_F(Records, RewritingNeverTouchesTheStoredChainAndTheFileStopsGrowing) {
    // At 300 bytes each record takes two blocks, so a holds 0 to 255 and 256 to 511.
    uint32_t a = Add(db.get(), Pattern(300, 1));
    uint32_t b = Add(db.get(), Pattern(300, 2));
    const ark::IndexEntry first = EntryOf(fs.Contents(kInd), 0);
    const Bytes data = fs.Contents(kDat);
    const Bytes update = Pattern(300, 3);
    ASSERT_EQ(db->WriteRecord(a, update.data(), 300), 0);
    EXPECT_NE(EntryOf(fs.Contents(kInd), 0).firstBlock, first.firstBlock);
    // After a's rewrite, entry 0 points at a new chain, and the first 512 bytes of the data file
    // are unchanged byte for byte.
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 512, fs.Contents(kDat).begin()))
        << "the old chain's enciphered pages are as they were";
    int32_t size = DataSize();
    for (int i = 0; i < 20; ++i) {
        const Bytes next = Pattern(300, 10 + i);
        ASSERT_EQ(db->WriteRecord(i % 2 ? a : b, next.data(), 300), 0);
        EXPECT_EQ(ReadAll(db.get(), i % 2 ? a : b), next);
    }
    // Twenty alternating rewrites grow the file by at most two blocks, because each old chain
    // comes back through a holder.
    EXPECT_LE(DataSize(), size + 512) << "old chains are reused through holders";
}

TEST_F(Records, AFailedRewriteKeepsTheOldRecord) {
    uint32_t a = Add(db.get(), Pattern(700, 1));
    const Bytes update = Pattern(900, 2);
    // Each round makes the k-th file operation fail once. The loop ends at the first k that the
    // rewrite never reaches, so every failure point gets tried. After a failure the record must
    // still be live and hold either its old or its new content. It is then rewritten to 700 bytes
    // without a fault, so the next round starts from the same state.
    for (int64_t k = 1;; ++k) {
        fs.Arm(Fault::kErrorOnce, k);
        db->WriteRecord(a, update.data(), 900);
        if (!fs.faultHit())
            break;
        uint16_t flags = 0;
        db->GetChangeAccess()->GetRecordFlags(a, &flags);
        EXPECT_EQ(flags, 2) << "the record stays live";
        const Bytes back = ReadAll(db.get(), a);
        EXPECT_TRUE(back == Pattern(700, 1) || back == update) << k;
        const Bytes restore = Pattern(700, 1);
        fs.Arm(Fault::kNone, 0);
        ASSERT_EQ(db->WriteRecord(a, restore.data(), 700), 0);
    }
}

TEST_F(Records, DeletedRecordsStayAsTombstonesUntilTheirBlocksAreTaken) {
    uint32_t a = Add(db.get(), Pattern(300, 1));
    ASSERT_EQ(db->DeleteRecord(a, 0), 0);
    EXPECT_EQ(Flags(a), 3);
    int32_t length = 0;
    EXPECT_EQ(db->GetRecordSize(a, &length), 0) << "a deleted record's size still answers";
    EXPECT_EQ(length, 300);
    EXPECT_TRUE(Find(0xFFFFFFFF, 0, 0, 0).empty());
    uint32_t b = Add(db.get(), Pattern(200, 2));
    // b's 200 bytes take a's two freed blocks, so the file stays at 512. a's tombstone then
    // reports length 0 and firstBlock -1.
    EXPECT_EQ(DataSize(), 512) << "b took a's chain";
    EXPECT_EQ(ReadAll(db.get(), b), Pattern(200, 2));
    EXPECT_EQ(db->GetRecordSize(a, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(EntryOf(fs.Contents(kInd), 0).firstBlock, -1);
}

TEST_F(Records, CascadeDeleteMarksDirectChildrenOnly) {
    uint32_t folder = Add(db.get(), Text("folder"), 0, 1);
    uint32_t child = Add(db.get(), Text("child"), folder);
    uint32_t grandchild = Add(db.get(), Text("grandchild"), child);
    uint32_t other = Add(db.get(), Text("other"));
    // A cascade delete marks only the folder's direct child. The grandchild stays live, with the
    // deleted child still as its parent.
    ASSERT_EQ(db->DeleteRecord(folder, 1), 0);
    EXPECT_EQ(Flags(folder), 3);
    EXPECT_EQ(Flags(child), 3);
    EXPECT_EQ(Flags(grandchild), 2);
    EXPECT_EQ(Flags(other), 2);
    uint32_t parent = 0;
    db->GetRecordParent(grandchild, &parent);
    EXPECT_EQ(parent, child);
}

TEST_F(Records, DeleteWithoutCascadeMovesChildrenToTheTop) {
    uint32_t folder = Add(db.get(), Text("folder"), 0, 1);
    uint32_t child = Add(db.get(), Text("child"), folder);
    uint32_t grandchild = Add(db.get(), Text("grandchild"), child);
    // Without a cascade the child stays live and is moved to parent 0, while the grandchild keeps
    // the child as its parent.
    ASSERT_EQ(db->DeleteRecord(folder, 0), 0);
    uint32_t parent = 1;
    db->GetRecordParent(child, &parent);
    EXPECT_EQ(parent, 0u);
    EXPECT_EQ(Flags(child), 2);
    db->GetRecordParent(grandchild, &parent);
    EXPECT_EQ(parent, child);
}

TEST_F(Records, UnknownIdsAndIdZero) {
    int32_t length;
    uint32_t parent;
    uint16_t kind;
    EXPECT_EQ(db->GetRecordSize(42, &length), kArkNotFound);
    EXPECT_EQ(db->GetRecordParent(42, &parent), kArkNotFound);
    EXPECT_EQ(db->GetRecordKind(42, &kind), kArkNotFound);
    EXPECT_EQ(db->ReadRecord(42, nullptr), kArkNotFound);
    EXPECT_EQ(db->WriteRecord(42, "x", 1), kArkNotFound);
    EXPECT_EQ(db->DeleteRecord(42, 1), kArkNotFound);
    EXPECT_EQ(db->SetRecordParent(42, 1), kArkNotFound);
    EXPECT_EQ(db->SetRecordKind(42, 1), kArkNotFound);
    // Holders have id 0; no operation by id reaches them.
    uint32_t a = Add(db.get(), Pattern(1000, 1));
    // Shrinking a from 1000 bytes to 1 leaves its old chain in a holder with id 0, and still no
    // call by id 0 finds it.
    ASSERT_EQ(db->WriteRecord(a, "x", 1), 0);
    EXPECT_EQ(db->DeleteRecord(0, 1), kArkNotFound);
    EXPECT_EQ(db->GetRecordSize(0, &length), kArkNotFound);
    EXPECT_EQ(ReadAll(db.get(), a), Text("x"));
}

TEST_F(Records, SetParentAndKind) {
    uint32_t a = Add(db.get(), Text("a"), 5, 2);
    ASSERT_EQ(db->SetRecordParent(a, 6), 0);
    ASSERT_EQ(db->SetRecordKind(a, 1), 0);
    // Closing and reopening shows that the new parent and kind were written to the files.
    db.reset();
    db = OpenDb(fs);
    uint32_t parent = 0;
    uint16_t kind = 0;
    db->GetRecordParent(a, &parent);
    db->GetRecordKind(a, &kind);
    EXPECT_EQ(parent, 6u);
    EXPECT_EQ(kind, 1);
}

struct FindCase {
    const char* name;
    // A parent of 0xFFFFFFFF matches every parent. value, mask and mode go to FindRecords
    // unchanged.
    uint32_t parent;
    uint16_t value, mask;
    int32_t mode;
    std::vector<int> expected;  // indexes into the records made below
};

class FindRecordsCases : public Records, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindRecordsCases, Match) {
    // kinds: 0 card, 1 folder, 2 template, 3; parents 0 or 7.
    std::vector<uint32_t> ids;
    // Five live records, plus a sixth (kind 1, top level) deleted right away, which no case may
    // return.
    const std::pair<uint32_t, uint16_t> made[] = {{0, 0}, {0, 1}, {7, 2}, {7, 3}, {0, 1}};
    for (auto [parent, kind] : made)
        ids.push_back(Add(db.get(), Text("r"), parent, kind));
    uint32_t deleted = Add(db.get(), Text("gone"), 0, 1);
    db->DeleteRecord(deleted, 0);
    std::vector<uint32_t> want;
    for (int i : GetParam().expected)
        want.push_back(ids[i]);
    const FindCase& c = GetParam();
    EXPECT_EQ(Find(c.parent, c.value, c.mask, c.mode), want);
}

// Worked cases: KindMasked (value 0, mask 1) keeps kinds with bit 0 clear, that is 0 and 2 at
// indexes 0 and 2. AnyBitMasked (value 3, mask 2, mode 1) keeps kinds with bit 1 set, that is 2
// and 3. Mode 2 matches nothing. Ids come back in the order the records were made.
INSTANTIATE_TEST_SUITE_P(
    Records, FindRecordsCases,
    ::testing::Values(FindCase{"EveryLiveRecord", 0xFFFFFFFF, 0, 0, 0, {0, 1, 2, 3, 4}},
                      FindCase{"ByParent", 7, 0, 0, 0, {2, 3}},
                      FindCase{"TopLevel", 0, 0, 0, 0, {0, 1, 4}},
                      FindCase{"KindEquals", 0xFFFFFFFF, 1, 0xFFFF, 0, {1, 4}},
                      FindCase{"KindMasked", 0xFFFFFFFF, 0, 1, 0, {0, 2}},
                      FindCase{"AnyBit", 0xFFFFFFFF, 3, 0xFFFF, 1, {1, 2, 3, 4}},
                      FindCase{"AnyBitMasked", 0xFFFFFFFF, 3, 2, 1, {2, 3}},
                      FindCase{"OtherMode", 0xFFFFFFFF, 0, 0, 2, {}},
                      FindCase{"NoParent", 99, 0, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Records, FindRecordsByFlagsSeesDeletedEntries) {
    uint32_t a = Add(db.get(), Text("a"));
    uint32_t b = Add(db.get(), Text("b"));
    db->DeleteRecord(a, 0);
    int32_t count = 0;
    MArkChangeAccess* access = db->GetChangeAccess();
    // Unlike FindRecords, this finds deleted entries: value 1 and mask 1 find a's tombstone, and
    // value 0 with mask 0 returns both entries in entry order.
    access->FindRecordsByFlags(nullptr, &count, 1, 1, 0);
    EXPECT_EQ(count, 1);
    uint32_t ids[2] = {};
    access->FindRecordsByFlags(ids, &count, 0, 0, 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ids[0], a);
    EXPECT_EQ(ids[1], b);
}

TEST_F(Records, BrokenChainsEndWithAnError) {
    uint32_t a = Add(db.get(), Pattern(600, 1));  // blocks at 0, 256, 512
    db.reset();
    struct Case {
        const char* name;
        int32_t next;
    } cases[] = {{"OutOfFile", 100000}, {"Negative", -7}, {"Loop", 0}, {"Ends", -1}};
    const Disk disk = fs.Current();
    for (const Case& c : cases) {
        // Each case damages its own copy of the same closed disk, so the cases do not affect one
        // another.
        MemFs copy(disk);
        ASSERT_TRUE(PatchData(copy, u"pw", 256, &c.next, 4)) << c.name;
        const Disk damaged = copy.Current();
        auto d = OpenDb(copy);
        ASSERT_NE(d, nullptr);
        bool ok = true;
        // The size comes from the entry, so 600 bytes still come back, but ReadRecord reports the
        // broken chain.
        EXPECT_EQ(ReadAll(d.get(), a, &ok).size(), 600u);
        EXPECT_FALSE(ok) << c.name;
        // The check saw it: the database is read-only and stays as it was.
        ArkCheckReport report;
        d->GetExtendedAccess()->GetCheckReport(&report);
        EXPECT_NE(report.problems & kArkProblemStructure, 0u) << c.name;
        EXPECT_EQ(report.unreadableRecords, 1) << c.name;
        const Bytes fresh = Pattern(900, 9);
        EXPECT_EQ(d->WriteRecord(a, fresh.data(), 900), kArkReadOnly) << c.name;
        // The read-only database refuses the write, and no byte of the damaged disk changes.
        EXPECT_EQ(copy.Current(), damaged) << c.name;
    }
}

TEST_F(Records, FreeEntriesCountWhatAddRecordCanStillTake) {
    const int32_t before = db->CountFreeEntries();
    EXPECT_EQ(before, ark::kMaxEntries);  // a new database has no entries
    uint32_t a = 0, b = 0;
    ASSERT_EQ(db->AddRecord(0, "a", 1, &a, 0), 0);
    ASSERT_EQ(db->AddRecord(0, "b", 1, &b, 0), 0);
    EXPECT_EQ(db->CountFreeEntries(), before - 2);
    // A deleted record keeps its entry (its id may be revived): nothing freed.
    ASSERT_EQ(db->DeleteRecord(a, 0), 0);
    EXPECT_EQ(db->CountFreeEntries(), before - 2);
    ark::ArkDatabase closed;
    // An object that was never opened reports 0 free entries.
    EXPECT_EQ(closed.CountFreeEntries(), 0);
}

TEST_F(Records, FullIndexRefusesANewEntry) {
    db.reset();
    // An index full of deleted records (ids kept, no blocks): no entry is free.
    Bytes& index = fs.Contents(kInd);
    // The index is rebuilt by hand: a header with entryCount set to kMaxEntries, and every entry a
    // tombstone with firstBlock -1, flags 3 and id i + 1. Reseal then recomputes the checksum and
    // integrity code, so the database opens writable.
    ark::DatabaseHeader h = HeaderOf(index);
    h.entryCount = ark::kMaxEntries;
    index.assign(ark::EntryOffset(ark::kMaxEntries), 0);
    std::memcpy(index.data(), &h, sizeof h);
    for (int i = 0; i < ark::kMaxEntries; ++i) {
        ark::IndexEntry e{-1, 0, 3, 0, static_cast<uint32_t>(i + 1), 0, 0};
        std::memcpy(index.data() + ark::EntryOffset(i), &e, sizeof e);
    }
    ASSERT_TRUE(Reseal(fs, u"pw"));
    db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(db->GetExtendedAccess()->IsReadOnly(), 0);
    EXPECT_EQ(db->CountFreeEntries(), 0);
    uint32_t id = 0;
    EXPECT_EQ(db->AddRecord(0, "x", 1, &id, 0), kArkNoMemory);
    // Refused for lack of a free entry with kArkNoMemory, and the index file does not grow.
    EXPECT_EQ(fs.Contents(kInd).size(), static_cast<size_t>(ark::EntryOffset(ark::kMaxEntries)));
    // A deleted record's id can be revived in its own entry.
    id = 5;
    EXPECT_EQ(db->AddRecord(0, "x", 1, &id, 0), 0);
    EXPECT_EQ(ReadAll(db.get(), 5), Text("x"));
}

}  // namespace
}  // namespace arktest
