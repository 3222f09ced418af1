// The deletions record: bytes, damage refused, newest stamp per identity,
// folder aliases that never chain, a year's keeping, and a union merge that
// gives one result whatever the order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/DeletionsRecord.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"

namespace {

// Fills all 16 identity bytes with b, so identities sort in the order of b and each one encodes as
// 16 copies of b.
Identity Id(uint8_t b) {
    Identity id;
    id.bytes.fill(b);
    return id;
}

// Copies out exactly Length() bytes; a failed Write is reported here, yet whatever was written is
// still returned.
std::vector<uint8_t> Encode(const DeletionsRecord& record) {
    RecordWriter w;
    EXPECT_TRUE(record.Write(w));
    return {w.Data(), w.Data() + w.Length()};
}

bool Decode(const std::vector<uint8_t>& bytes, DeletionsRecord& out) {
    RecordReader r(bytes.data(), bytes.size());
    return out.Read(r);
}

constexpr uint64_t kDay = 24ull * 60 * 60 * 1000;

TEST(DeletionsRecord, BytesAreAsDocumented) {
    DeletionsRecord record;
    record.Add({Id(0x22), 1, Stamp{0x0102, 0x0A0B0C0D}});
    record.Add({Id(0x11), 0, Stamp{5, 6}});
    record.AddAlias(Id(0x44), Id(0x33));
    // Two leading bytes 3, 0, then the entry count 2 as four little-endian bytes; entries follow
    // in identity order, not in the order they were added.
    std::vector<uint8_t> expected = {3, 0, 2, 0, 0, 0};
    // Ordered by identity.
    expected.insert(expected.end(), 16, 0x11);
    // Each entry is 16 identity bytes, a kind byte, the stamp clock as eight little-endian bytes
    // and the replica as four: here kind 0, clock 5, replica 6.
    expected.insert(expected.end(), {0, 5, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0});
    expected.insert(expected.end(), 16, 0x22);
    // Clock 0x0102 becomes 2, 1 and six zeros; replica 0x0A0B0C0D becomes 0D, 0C, 0B, 0A.
    expected.insert(expected.end(), {1, 2, 1, 0, 0, 0, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A});
    // Alias count 1, then the alias's 16 bytes followed by the survivor's.
    expected.insert(expected.end(), {1, 0, 0, 0});
    expected.insert(expected.end(), 16, 0x44);
    expected.insert(expected.end(), 16, 0x33);
    EXPECT_EQ(Encode(record), expected);

    DeletionsRecord back;
    ASSERT_TRUE(Decode(expected, back));
    EXPECT_EQ(back, record);
    // An empty record is the two leading bytes and two zero counts, ten bytes in all.
    EXPECT_EQ(Encode(DeletionsRecord{}), (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DeletionsRecord, DamageIsRefused) {
    DeletionsRecord record;
    for (uint8_t i = 1; i < 4; ++i)
        record.Add({Id(i), 0, Stamp{i, i}});
    record.AddAlias(Id(9), Id(8));
    const std::vector<uint8_t> bytes = Encode(record);
    // Every strict prefix, from empty to one byte short, must be refused.
    for (size_t length = 0; length < bytes.size(); ++length) {
        DeletionsRecord back;
        EXPECT_FALSE(Decode({bytes.begin(), bytes.begin() + length}, back)) << length;
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    DeletionsRecord back;
    // A trailing byte is refused too, so the record must end exactly where its last alias ends.
    EXPECT_FALSE(Decode(longer, back));
    // Counts far beyond the record, never an allocation.
    EXPECT_FALSE(Decode({3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, back));
    // An alias count of 0x7FFFFFFF with nothing after it, then a record whose leading bytes are 2,
    // 0 instead of 3, 0.
    EXPECT_FALSE(Decode({3, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, back));
    EXPECT_FALSE(Decode({2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, back));
}

// Stamps compare by clock first and by replica only on a tie, so {10, 2} replaces {10, 1} while
// {5, 9} does not.
TEST(DeletionsRecord, OneEntryPerIdentityTheNewestStamp) {
    DeletionsRecord record;
    record.Add({Id(1), 0, Stamp{10, 1}});
    record.Add({Id(1), 0, Stamp{5, 9}});  // older: ignored
    EXPECT_EQ(record.Find(Id(1))->stamp, (Stamp{10, 1}));
    record.Add({Id(1), 0, Stamp{10, 2}});  // same clock, higher replica: newer
    EXPECT_EQ(record.Find(Id(1))->stamp, (Stamp{10, 2}));
    EXPECT_EQ(record.deleted.size(), 1u);
    EXPECT_EQ(record.Find(Id(2)), nullptr);

    // A stored record with one identity twice reads as one entry.
    std::vector<uint8_t> bytes = {3, 0, 2, 0, 0, 0};
    // Identity 5 is stored twice with kind 0, replica 0 and clocks 7 then 9; reading keeps only
    // the clock-9 entry.
    for (uint8_t clock : {7, 9}) {
        bytes.insert(bytes.end(), 16, 0x05);
        bytes.insert(bytes.end(), {0, clock, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    bytes.insert(bytes.end(), {0, 0, 0, 0});
    DeletionsRecord back;
    ASSERT_TRUE(Decode(bytes, back));
    ASSERT_EQ(back.deleted.size(), 1u);
    EXPECT_EQ(back.deleted[0].stamp.clock, 9u);
}

TEST(DeletionsRecord, AliasesNeverPointAtAnAlias) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, uint8_t>> added;  // (alias, survivor)
        std::vector<std::pair<uint8_t, uint8_t>> expected;
    };
    // Expected aliases are sorted by alias and the lower identity survives: (2, 7) is stored as
    // (7, 2), and (9, 2) after (9, 4) turns 4 into an alias of 2.
    const Case cases[] = {
        {"one", {{5, 2}}, {{5, 2}}},
        {"a chain through the survivor", {{5, 3}, {3, 1}}, {{3, 1}, {5, 1}}},
        {"a chain through the alias", {{3, 1}, {5, 3}}, {{3, 1}, {5, 1}}},
        {"one alias, two survivors: the lower stays", {{9, 4}, {9, 2}}, {{4, 2}, {9, 2}}},
        {"the higher named as survivor", {{2, 7}}, {{7, 2}}},
        {"itself", {{4, 4}}, {}},
        {"a cycle", {{3, 1}, {1, 3}}, {{3, 1}}},
        {"twice", {{6, 1}, {6, 1}}, {{6, 1}}},
    };
    for (const Case& c : cases) {
        DeletionsRecord record;
        for (auto [alias, survivor] : c.added)
            record.AddAlias(Id(alias), Id(survivor));
        std::vector<FolderAlias> expected;
        for (auto [alias, survivor] : c.expected)
            expected.push_back({Id(alias), Id(survivor)});
        EXPECT_EQ(record.aliases, expected) << c.what;
        // No stored survivor is itself an alias, so resolving it gives it back unchanged.
        for (const FolderAlias& a : record.aliases) {
            EXPECT_EQ(record.Resolve(a.alias), a.survivor) << c.what;
            EXPECT_EQ(record.Resolve(a.survivor), a.survivor) << c.what;
        }
    }
    // A chain stored by another writer is resolved as it is read.
    std::vector<uint8_t> bytes = {3, 0, 0, 0, 0, 0, 2, 0, 0, 0};
    // Stored as 5 to 3, then 3 to 1; after reading, 5 resolves straight to 1.
    for (auto [alias, survivor] : {std::pair{5, 3}, std::pair{3, 1}}) {
        bytes.insert(bytes.end(), 16, static_cast<uint8_t>(alias));
        bytes.insert(bytes.end(), 16, static_cast<uint8_t>(survivor));
    }
    DeletionsRecord back;
    ASSERT_TRUE(Decode(bytes, back));
    EXPECT_EQ(back.Resolve(Id(5)), Id(1));
    EXPECT_EQ(back.aliases.size(), 2u);
}

TEST(DeletionsRecord, EntriesAreKeptAYear) {
    // Day 20000 of the millisecond clock; 366 days back lies outside the year kept, 364 days
    // inside.
    const uint64_t now = 20000 * kDay;
    DeletionsRecord record;
    record.Add({Id(1), 0, Stamp::FromMillis(now - 366 * kDay)});
    record.Add({Id(2), 0, Stamp::FromMillis(now - 364 * kDay)});
    record.Add({Id(3), 1, Stamp::FromMillis(now + kDay)});  // a clock ahead: kept
    record.AddAlias(Id(5), Id(4));
    record.DropExpired(now);
    EXPECT_EQ(record.Find(Id(1)), nullptr);
    EXPECT_NE(record.Find(Id(2)), nullptr);
    EXPECT_NE(record.Find(Id(3)), nullptr);
    EXPECT_EQ(record.aliases.size(), 1u);
    // Now is 10 ms, and a year before that would fall below zero; both remaining entries are
    // expected to stay.
    record.DropExpired(10);  // a clock before 1971 drops nothing
    EXPECT_EQ(record.deleted.size(), 2u);
}

TEST(DeletionsRecord, MergeIsAUnionWhateverTheOrder) {
    // Id(9) is aliased to 4 in a and to 6 in b, and c aliases 6 to 3, so every merge that includes
    // c ends at the lowest identity reached, 3.
    DeletionsRecord a, b, c;
    a.Add({Id(1), 0, Stamp{10, 1}});
    a.Add({Id(2), 0, Stamp{20, 1}});
    a.AddAlias(Id(9), Id(4));
    b.Add({Id(1), 0, Stamp{15, 2}});
    b.Add({Id(3), 1, Stamp{5, 2}});
    b.AddAlias(Id(9), Id(6));
    // Same clock 20 as a's entry for Id(2) but a lower replica, so a's {20, 1} wins.
    c.Add({Id(2), 0, Stamp{20, 0}});
    c.AddAlias(Id(6), Id(3));

    // Takes x by value, so every merge works on a copy and the inputs stay unchanged for later
    // comparisons.
    auto merged = [](DeletionsRecord x, const DeletionsRecord& y) {
        x.Merge(y);
        return x;
    };
    const DeletionsRecord ab = merged(a, b);
    EXPECT_EQ(ab, merged(b, a));
    EXPECT_EQ(ab.Find(Id(1))->stamp, (Stamp{15, 2}));
    EXPECT_EQ(ab.Find(Id(3))->kind, 1);
    EXPECT_EQ(ab.Resolve(Id(9)), Id(4));
    EXPECT_EQ(ab.Resolve(Id(6)), Id(4));
    // Grouping does not change the result, and merging a record with itself changes nothing.
    EXPECT_EQ(merged(ab, c), merged(a, merged(b, c)));
    EXPECT_EQ(merged(merged(a, c), b), merged(ab, c));
    EXPECT_EQ(merged(ab, ab), ab);
    EXPECT_EQ(merged(ab, c).Resolve(Id(9)), Id(3));
}

}  // namespace
