// The check after the unlock over a mapped data file: records of deferred
// kinds are verified when first read (their tags still enter the integrity
// code), the others are kept as clear copies that later reads take, and a
// write to any page a copy came from must drop it.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "TestDb.h"

namespace arktest {
namespace {

constexpr uint16_t kKept = 0, kDeferred = 7;

// Open + CheckPassword with kDeferred verified when read.
std::unique_ptr<ark::ArkDatabase> OpenDeferring(MemFs& fs) {
    auto db = NewDb(fs);
    const uint16_t kinds[] = {kDeferred};
    EXPECT_EQ(db->DeferVerification(kinds, 1), 0);
    if (db->Open(kPath, kType) != 0 || db->CheckPassword(u"pw") != 1)
        return nullptr;
    return db;
}

// Garbles the cipher block of the stored file that holds data byte d (and
// flips a bit of the block after it, as CBC deciphers it).
void Garble(MemFs& fs, int32_t d) {
    fs.Contents(kDat)[static_cast<size_t>(1024 * (d / 1016) + 8 + d % 1016)] ^= 0x21;
}

std::vector<uint32_t> Unverified(ark::ArkDatabase* db) {
    uint32_t ids[8] = {};
    int32_t count = 8;
    EXPECT_EQ(db->GetUnverifiedRecords(ids, &count), 0);
    return {ids, ids + std::min(count, 8)};
}

class DeferredCheck : public CheapStretch, public ::testing::WithParamInterface<int16_t> {
protected:
    // Three records appended in order: a kept one, a deferred one of 3010
    // bytes (its tag across two blocks), a kept one. The deferred one's chain starts at data offset
    // `deferredStart`.
    void SetUp() override {
        CheapStretch::SetUp();
        const int16_t blockSize = GetParam();
        const int32_t payload = blockSize - 4;
        auto db = CreateDb(fs, u"pw", blockSize);
        first = Add(db.get(), Pattern(100, 1), 0, kKept);
        deferred = Add(db.get(), Pattern(3010, 2), 0, kDeferred);
        last = Add(db.get(), Pattern(100, 3), 0, kKept);
        deferredStart = (100 + 16 + payload - 1) / payload * blockSize;
        tagBlock = deferredStart + 3010 / payload * blockSize;
    }
    FormatGuard format{3};
    MemFs fs;
    uint32_t first = 0, deferred = 0, last = 0;
    int32_t deferredStart = 0, tagBlock = 0;
};

// Content changed outside, away from any `next` offset: the unlock does not
// see it; the first read does, names the record, reads it as it is and
// turns the database read-only (a rewrite would bless the change).
TEST_P(DeferredCheck, AChangedRecordIsNamedWhenFirstRead) {
    Garble(fs, deferredStart + 2 * GetParam() + 8);
    auto db = OpenDeferring(fs);
    ASSERT_NE(db, nullptr);
    ArkCheckReport report;
    db->GetCheckReport(&report);
    EXPECT_EQ(report.problems, 0u) << "left to the record's first read";
    EXPECT_EQ(db->IsReadOnly(), 0);
    EXPECT_EQ(ReadAll(db.get(), first), Pattern(100, 1));
    EXPECT_EQ(ReadAll(db.get(), last), Pattern(100, 3));
    EXPECT_TRUE(Unverified(db.get()).empty());

    bool ok = false;
    const Bytes read = ReadAll(db.get(), deferred, &ok);
    EXPECT_TRUE(ok) << "read as it is";
    EXPECT_EQ(read.size(), 3010u);
    EXPECT_NE(read, Pattern(3010, 2));
    EXPECT_EQ(Unverified(db.get()), std::vector<uint32_t>{deferred});
    db->GetCheckReport(&report);
    EXPECT_NE(report.problems & kArkProblemUnverified, 0u);
    EXPECT_EQ(db->IsReadOnly(), 1);
    const Bytes other = Pattern(10, 9);
    EXPECT_EQ(db->WriteRecord(first, other.data(), 10), kArkReadOnly);
    ReadAll(db.get(), deferred);
    EXPECT_EQ(Unverified(db.get()).size(), 1u) << "named once";
}

TEST_P(DeferredCheck, AFullCheckVerifiesWhatWasNotRead) {
    {
        auto db = OpenDeferring(fs);
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(db->VerifyDeferredRecords(), 0) << "a sound record passes";
        EXPECT_EQ(db->IsReadOnly(), 0);
        EXPECT_EQ(ReadAll(db.get(), deferred), Pattern(3010, 2));
    }
    Garble(fs, deferredStart + 2 * GetParam() + 8);
    auto db = OpenDeferring(fs);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->VerifyDeferredRecords(), 1);
    EXPECT_EQ(Unverified(db.get()), std::vector<uint32_t>{deferred});
    EXPECT_EQ(db->IsReadOnly(), 1);
    // Without deferring, the unlock itself finds it.
    db.reset();
    db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(Unverified(db.get()), std::vector<uint32_t>{deferred});
    EXPECT_EQ(db->IsReadOnly(), 1);
}

// A re-key reads every record to tag it anew: a changed deferred one stops
// it, and the files keep the old key and the old tags.
TEST_P(DeferredCheck, AReKeyNeverTagsAChangedRecordAnew) {
    Garble(fs, deferredStart + 2 * GetParam() + 8);
    const Disk before = fs.Current();
    {
        auto db = OpenDeferring(fs);
        ASSERT_NE(db, nullptr);
        EXPECT_NE(db->Rekey(u"new"), 0);
        EXPECT_EQ(db->IsReadOnly(), 1);
    }
    EXPECT_EQ(fs.Current(), before);
}

// The tag itself changed: the integrity code (or the chain, where the tag's
// cipher block holds a `next`) gives it away at the unlock.
TEST_P(DeferredCheck, AChangedTagIsFoundAtTheUnlock) {
    const int32_t payload = GetParam() - 4;
    Garble(fs, tagBlock + 4 + 3010 % payload);
    auto db = OpenDeferring(fs);
    ASSERT_NE(db, nullptr);
    ArkCheckReport report;
    db->GetCheckReport(&report);
    EXPECT_NE(report.problems & (kArkProblemIntegrity | kArkProblemStructure), 0u);
    EXPECT_EQ(db->IsReadOnly(), 1);
}

// The program's blocks, and blocks so small that a changed cipher block
// away from every `next` still fits in one.
INSTANTIATE_TEST_SUITE_P(BlockSizes, DeferredCheck, ::testing::Values(256, 24));

class DeferredCheckCopies : public CheapStretch {
protected:
    MemFs fs;
};

// A page that leaves the cache and is loaded again brings whatever the disk
// holds then: the records read from it are verified again.
TEST_F(DeferredCheckCopies, ARecordIsVerifiedAgainWhenItsPageIsLoadedAgain) {
    FormatGuard format{3};
    uint32_t first = 0;
    {
        auto db = CreateDb(fs);
        first = Add(db.get(), Pattern(200, 1));
    }
    auto db = OpenDeferring(fs);
    ASSERT_NE(db, nullptr);
    // A record on the same page drops the check's copy of the first; the
    // cache (16 pages for a file this small) then gives page 0's slot to
    // page 16.
    const uint32_t second = Add(db.get(), Pattern(20, 2));
    EXPECT_EQ(ReadAll(db.get(), first), Pattern(200, 1));
    for (int i = 0; i < 20; ++i)
        Add(db.get(), Pattern(1000, 10 + static_cast<uint32_t>(i)));
    EXPECT_EQ(db->IsReadOnly(), 0);
    Garble(fs, 4 + 50);  // inside the first record's content
    EXPECT_EQ(ReadAll(db.get(), second), Pattern(20, 2)) << "the page's other record is sound";
    EXPECT_EQ(db->IsReadOnly(), 0);
    ReadAll(db.get(), first);
    EXPECT_EQ(Unverified(db.get()), std::vector<uint32_t>{first});
    EXPECT_EQ(db->IsReadOnly(), 1);
}

// Reads after the unlock equal what was written, whatever was written since:
// rewrites (the old chain freed, zeroed and taken again), deletions, new
// records, batches cut short by a reopen. A kept copy that outlived a write
// to its pages would show old bytes. Every other seed uses 8-byte blocks: a
// tag then spans four of them.
TEST_F(DeferredCheckCopies, ReadsSeeEveryWriteSinceTheUnlock) {
    FormatGuard format{3};
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto draw = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
        MemFs disk;
        std::map<uint32_t, Bytes> records;
        auto db = CreateDb(disk, u"pw", seed % 2 == 0 ? 8 : 256);
        // Few lengths: a chain freed and taken again often holds a record of
        // the same length as the copy made of it.
        auto length = [&] { return size_t{40} << (2 * draw(3)); };
        for (int i = 0; i < 40; ++i) {
            const Bytes data = Pattern(length(), seed * 1000 + static_cast<uint32_t>(i));
            records[Add(db.get(), data, 0, draw(3) == 0 ? kDeferred : kKept)] = data;
        }
        auto reopen = [&] {
            db.reset();
            db = OpenDeferring(disk);
            ASSERT_NE(db, nullptr);
            ArkCheckReport report;
            db->GetCheckReport(&report);
            ASSERT_EQ(report.problems, 0u);
        };
        reopen();
        for (int step = 0; step < 150 && !HasFatalFailure(); ++step) {
            auto some = records.begin();
            std::advance(some, draw(static_cast<int>(records.size())));
            const Bytes data = Pattern(length(), seed * 7919 + static_cast<uint32_t>(step));
            switch (draw(6)) {
                case 0:
                case 1:
                    ASSERT_EQ(db->WriteRecord(some->first, data.data(),
                                              static_cast<int32_t>(data.size())),
                              0);
                    some->second = data;
                    break;
                case 2:
                    if (records.size() > 5) {
                        ASSERT_EQ(db->DeleteRecord(some->first, 0), 0);
                        records.erase(some);
                    }
                    break;
                case 3:
                    records[Add(db.get(), data, 0, draw(3) == 0 ? kDeferred : kKept)] = data;
                    break;
                case 4: {
                    // A batch that never ends: the reopen forgets it.
                    db->BeginBatch();
                    const Bytes lost = Pattern(300, 5);
                    ASSERT_EQ(db->WriteRecord(some->first, lost.data(), 300), 0);
                    Add(db.get(), lost);
                    reopen();
                    break;
                }
                default:
                    if (draw(4) == 0)
                        reopen();
                    break;
            }
            for (const auto& [id, bytes] : records)
                ASSERT_EQ(ReadAll(db.get(), id), bytes) << "record " << id << " step " << step;
        }
    }
}

}  // namespace
}  // namespace arktest
