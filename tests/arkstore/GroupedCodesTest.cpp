// The integrity code and the journal checksum over the hashes of groups of
// entries: a save rehashes only the groups it changed, and the code it
// writes is the one a full computation at the next unlock finds.
#include <gtest/gtest.h>

#include <random>

#include "TestDb.h"

namespace arktest {
namespace {

ArkCheckReport Reopened(MemFs& fs, std::map<uint32_t, Bytes>* records) {
    auto db = OpenDb(fs);
    EXPECT_NE(db, nullptr);
    ArkCheckReport report{};
    if (db == nullptr)
        return report;
    db->GetExtendedAccess()->GetCheckReport(&report);
    for (const auto& [id, bytes] : *records)
        EXPECT_EQ(ReadAll(db.get(), id), bytes) << id;
    return report;
}

// Over several groups: rewrites, deletes and adds here and there, a purge
// that shrinks the index to nothing and growth again. After each round the
// next unlock computes the code from scratch and must find it right.
TEST(GroupedCodes, EveryIncrementalSaveMatchesAFullComputation) {
    MemFs fs;
    std::map<uint32_t, Bytes> records;
    {
        auto db = CreateDb(fs);
        db->BeginBatch();
        for (int i = 0; i < 700; ++i) {
            const Bytes data = Pattern(20 + i % 300, static_cast<uint32_t>(i));
            records[Add(db.get(), data)] = data;
        }
        ASSERT_EQ(db->EndBatch(), 0);
    }
    std::mt19937 random(7);
    for (int round = 0; round < 6; ++round) {
        {
            auto db = OpenDb(fs);
            ASSERT_NE(db, nullptr);
            for (int k = 0; k < 25; ++k) {
                auto it = records.begin();
                std::advance(it, static_cast<long>(random() % records.size()));
                const uint32_t id = it->first;
                switch (random() % 3) {
                    case 0: {
                        const Bytes data = Pattern(1 + random() % 700, random());
                        ASSERT_EQ(
                            db->WriteRecord(id, data.data(), static_cast<int32_t>(data.size())), 0);
                        records[id] = data;
                        break;
                    }
                    case 1:
                        ASSERT_EQ(db->DeleteRecord(id, 0), 0);
                        records.erase(id);
                        break;
                    default: {
                        const Bytes data = Pattern(1 + random() % 400, random());
                        records[Add(db.get(), data)] = data;
                    }
                }
            }
            if (round == 3) {
                ASSERT_EQ(db->GetChangeAccess()->PurgeAll(), 0);
                records.clear();
                for (int i = 0; i < 300; ++i) {
                    const Bytes data = Pattern(50, static_cast<uint32_t>(1000 + i));
                    records[Add(db.get(), data)] = data;
                }
            }
        }
        EXPECT_NE(HeaderOf(fs.Contents(kInd)).flags & ark::kFlagGroupedCodes, 0);
        const ArkCheckReport report = Reopened(fs, &records);
        EXPECT_EQ(report.problems, 0u) << "round " << round;
        std::string why;
        EXPECT_TRUE(IsMirror(fs.Contents(kTmp), fs.Contents(kInd), &why)) << why;
    }
}

// A database whose code was taken over the entries themselves (the way
// before the groups) is checked that way, and its first save moves it to
// the groups.
TEST(GroupedCodes, ACodeOverTheEntriesIsReadAndTheNextSaveGroups) {
    MemFs fs;
    std::map<uint32_t, Bytes> records;
    {
        auto db = CreateDb(fs);
        for (int i = 0; i < 300; ++i) {
            const Bytes data = Pattern(30, static_cast<uint32_t>(i));
            records[Add(db.get(), data)] = data;
        }
    }
    Bytes& index = fs.Contents(kInd);
    index[0x4C] &= static_cast<uint8_t>(~ark::kFlagGroupedCodes);
    ASSERT_TRUE(Reseal(fs, u"pw"));
    fs.Contents(kTmp).clear();  // as such a build left it at rest
    {
        auto db = OpenDb(fs);
        ASSERT_NE(db, nullptr);
        ArkCheckReport report{};
        db->GetExtendedAccess()->GetCheckReport(&report);
        EXPECT_EQ(report.problems, 0u);
        EXPECT_EQ(fs.Contents(kInd)[0x4C] & ark::kFlagGroupedCodes, 0) << "the open wrote nothing";
        const Bytes data = Text("changed");
        ASSERT_EQ(db->WriteRecord(records.begin()->first, data.data(), 7), 0);
        records.begin()->second = data;
    }
    EXPECT_NE(fs.Contents(kInd)[0x4C] & ark::kFlagGroupedCodes, 0);
    EXPECT_EQ(Reopened(fs, &records).problems, 0u);
    // And a code over the groups that does not match is found.
    fs.Contents(kInd)[ark::EntryOffset(290) + 16] ^= 1;  // a parent in the second group
    EXPECT_NE(Reopened(fs, &records).problems & kArkProblemIntegrity, 0u);
}

}  // namespace
}  // namespace arktest
