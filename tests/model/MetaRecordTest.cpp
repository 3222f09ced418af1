// The meta record: bytes, damage refused, a fresh lineage and sync key, and
// bundle numbers that only grow.
#include <gtest/gtest.h>

#include <vector>

#include "model/MetaRecord.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"

namespace {

// Every byte of the identity holds b; the byte test shows an identity is 16 bytes.
Identity Id(uint8_t b) {
    Identity id;
    id.bytes.fill(b);
    return id;
}

// Returns exactly the Length() bytes the writer holds; a failed Write is only flagged, not
// stopped.
std::vector<uint8_t> Encode(const MetaRecord& meta) {
    RecordWriter w;
    EXPECT_TRUE(meta.Write(w));
    return {w.Data(), w.Data() + w.Length()};
}

bool Decode(const std::vector<uint8_t>& bytes, MetaRecord& out) {
    RecordReader r(bytes.data(), bytes.size());
    return out.Read(r);
}

// Each field gets its own byte pattern so it can be found in the encoding; the key bytes run 0xA0,
// 0xA1, and so on for SyncKey::kSize bytes.
MetaRecord Sample() {
    MetaRecord meta;
    meta.lineage = Id(0x10);
    std::vector<uint8_t> key(SyncKey::kSize);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0xA0 + i);
    EXPECT_TRUE(meta.syncKey.Assign(key.data()));
    meta.highestClock = 0x0102030405060708ull;
    meta.lastMerge = 0x99;
    meta.replicas = {{Id(0x20), 7}};
    meta.changedOnTwoDevices = {Id(0x30), Id(0x31)};
    meta.doNotWarn = {{Id(0x40), NoWarning::kBothFactors}};
    return meta;
}

// Layout as traced: the bytes 3, 0; 16 lineage bytes; 32 key bytes; highestClock as 8 bytes low
// first; lastMerge as 8 bytes; a 2-byte replica count, each replica as identity plus an 8-byte
// bundle number; a 4-byte count of identities changed on two devices; a 4-byte count of doNotWarn
// pairs, each identity plus 2 bytes (kBothFactors is 1, 0).
TEST(MetaRecord, BytesAreAsDocumented) {
    std::vector<uint8_t> expected = {3, 0};
    expected.insert(expected.end(), 16, 0x10);
    for (uint8_t i = 0; i < 32; ++i)
        expected.push_back(static_cast<uint8_t>(0xA0 + i));
    expected.insert(expected.end(), {8, 7, 6, 5, 4, 3, 2, 1});  // highest clock
    expected.insert(expected.end(), {0x99, 0, 0, 0, 0, 0, 0, 0});
    expected.insert(expected.end(), {1, 0});  // one replica
    expected.insert(expected.end(), 16, 0x20);
    expected.insert(expected.end(), {7, 0, 0, 0, 0, 0, 0, 0});
    expected.insert(expected.end(), {2, 0, 0, 0});
    expected.insert(expected.end(), 16, 0x30);
    expected.insert(expected.end(), 16, 0x31);
    expected.insert(expected.end(), {1, 0, 0, 0});
    expected.insert(expected.end(), 16, 0x40);
    expected.insert(expected.end(), {1, 0});
    const MetaRecord meta = Sample();
    EXPECT_EQ(Encode(meta), expected);

    MetaRecord back;
    ASSERT_TRUE(Decode(expected, back));
    EXPECT_EQ(back, meta);
    // The differing Data() pointers show that copying gives the key its own storage.
    const MetaRecord copy = back;  // a copy holds its own key
    EXPECT_EQ(copy, meta);
    EXPECT_NE(copy.syncKey.Data(), back.syncKey.Data());
}

// Every strict prefix and one trailing byte too many are refused, so a record decodes only when
// consumed exactly.
TEST(MetaRecord, DamageIsRefused) {
    const std::vector<uint8_t> bytes = Encode(Sample());
    for (size_t length = 0; length < bytes.size(); ++length) {
        MetaRecord back;
        EXPECT_FALSE(Decode({bytes.begin(), bytes.begin() + length}, back)) << length;
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    MetaRecord back;
    EXPECT_FALSE(Decode(longer, back));

    // Each count in turn far beyond the record.
    MetaRecord empty = Sample();
    empty.replicas.clear();
    empty.changedOnTwoDevices.clear();
    empty.doNotWarn.clear();
    const std::vector<uint8_t> base = Encode(empty);
    // Offset 66 is the replica count: 2 leading bytes, 16 of lineage, 32 of key, then 16 for the
    // two 8-byte numbers. With all lists empty the 4-byte counts follow at 68 and 72.
    const size_t replicaCount = 2 + 16 + 32 + 16;
    for (size_t at : {replicaCount, replicaCount + 2, replicaCount + 6}) {
        std::vector<uint8_t> huge = base;
        // Setting two count bytes to 0xFF claims at least 65535 entries, far beyond the bytes that
        // remain.
        huge[at] = huge[at + 1] = 0xFF;
        EXPECT_FALSE(Decode(huge, back)) << at;
    }
    // The untouched base still decodes, so each refusal came from its count alone.
    ASSERT_TRUE(Decode(base, back));
}

TEST(MetaRecord, NewMakesAFreshLineageAndKey) {
    const auto a = MetaRecord::New(), b = MetaRecord::New();
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->lineage.IsZero());
    EXPECT_NE(a->lineage, b->lineage);
    ASSERT_TRUE(a->syncKey.IsSet());
    EXPECT_FALSE(a->syncKey == b->syncKey);
    EXPECT_EQ(a->highestClock, 0u);
    EXPECT_TRUE(a->replicas.empty());
    // Without a key nothing is written.
    MetaRecord keyless;
    RecordWriter w;
    EXPECT_FALSE(keyless.Write(w));
}

TEST(MetaRecord, BundleNumbersOnlyGrow) {
    MetaRecord meta;
    EXPECT_EQ(meta.LastBundle(Id(1)), 0u);
    meta.MergedBundle(Id(1), 5);
    meta.MergedBundle(Id(2), 3);
    // MergedBundle keeps the highest number per replica, so 4 after 5 leaves 5, and a known
    // replica is not added twice.
    meta.MergedBundle(Id(1), 4);  // an older bundle arriving late
    EXPECT_EQ(meta.LastBundle(Id(1)), 5u);
    EXPECT_EQ(meta.LastBundle(Id(2)), 3u);
    EXPECT_EQ(meta.replicas.size(), 2u);
}

}  // namespace
