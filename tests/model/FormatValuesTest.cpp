// The building blocks of format 3 record bodies: texts, identities, stamps
// and field attributes, byte for byte and round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/FieldAttributes.h"
#include "model/Identity.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/Stamp.h"

namespace {

std::vector<uint8_t> Bytes(const RecordWriter& w) {
    return {w.Data(), w.Data() + w.Length()};
}

TEST(FormatValues, TextIsCountedAndNeverCut) {
    RecordWriter w;
    ASSERT_TRUE(w.WriteText(u"A\u0416"));
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{2, 0, 'A', 0, 0x16, 0x04}));

    // Longer than the old 255-unit strings: kept whole.
    const std::u16string long1(40000, u'x');
    RecordWriter big;
    ASSERT_TRUE(big.WriteText(long1));
    RecordReader r(big.Data(), big.Length());
    std::u16string back;
    ASSERT_TRUE(r.ReadText(back));
    EXPECT_EQ(back, long1);

    // Beyond what the count can say: refused, nothing written.
    RecordWriter refused;
    EXPECT_FALSE(refused.WriteText(std::u16string(65536, u'y')));
    EXPECT_EQ(refused.Length(), 0u);

    // A count running past the record fails without moving.
    const uint8_t cut[] = {3, 0, 'a', 0};
    RecordReader short1(cut, sizeof cut);
    EXPECT_FALSE(short1.ReadText(back));
    EXPECT_EQ(short1.Position(), 0u);
}

TEST(FormatValues, IntegersAreLittleEndian) {
    RecordWriter w;
    w.WriteU32(0x01020304u);
    w.WriteU64(0x1122334455667788ull);
    EXPECT_EQ(Bytes(w),
              (std::vector<uint8_t>{4, 3, 2, 1, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
    RecordReader r(w.Data(), w.Length());
    uint32_t a = 0;
    uint64_t b = 0;
    ASSERT_TRUE(r.ReadU32(a) && r.ReadU64(b));
    EXPECT_EQ(a, 0x01020304u);
    EXPECT_EQ(b, 0x1122334455667788ull);
    EXPECT_FALSE(r.ReadU32(a));
}

TEST(FormatValues, IdentitiesAreRandomAndOrderedAsBytes) {
    const Identity a = Identity::Random(), b = Identity::Random();
    EXPECT_FALSE(a.IsZero());
    EXPECT_NE(a, b);
    Identity low, high;
    low.bytes[0] = 0x01;
    high.bytes[15] = 0xFF;
    EXPECT_LT(high, low);  // the first byte is the most significant

    Identity back;
    ASSERT_TRUE(Identity::FromHex(a.Hex(), back));
    EXPECT_EQ(back, a);
    for (const char* bad :
         {"", "00", "0123456789abcdef0123456789abcdeg", "0123456789abcdef0123456789abcdef0"})
        EXPECT_FALSE(Identity::FromHex(bad, back)) << bad;
}

TEST(FormatValues, StampsOrderByClockThenReplica) {
    EXPECT_LT((Stamp{5, 9}), (Stamp{6, 0}));
    EXPECT_LT((Stamp{5, 1}), (Stamp{5, 2}));
    EXPECT_TRUE(Stamp{}.IsNever());
    RecordWriter w;
    ASSERT_TRUE((Stamp{0x0102030405060708ull, 0xA0B0C0D0u}).Write(w));
    EXPECT_EQ(w.Length(), 12u);
    RecordReader r(w.Data(), w.Length());
    Stamp back;
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back, (Stamp{0x0102030405060708ull, 0xA0B0C0D0u}));
}

// The clock never goes back: a device clock set back, or a merge that
// brought stamps from a copy whose clock runs ahead, still gives new stamps
// after everything seen.
TEST(FormatValues, StampClockOrdersAfterEverythingSeen) {
    uint64_t now = 1'000'000;
    StampClock clock;
    clock.SetReplica(7);
    clock.SetSource([&] { return now; });
    const Stamp first = clock.Next();
    EXPECT_EQ(first, (Stamp{now << 16, 7}));
    const Stamp same = clock.Next();  // the same millisecond
    EXPECT_GT(same, first);
    now = 10;  // the clock was set back
    const Stamp back = clock.Next();
    EXPECT_GT(back, same);
    clock.See(Stamp{uint64_t{5'000'000} << 16, 1});  // a merged copy ahead
    EXPECT_GT(clock.Next().clock, uint64_t{5'000'000} << 16);
    now = 9'000'000;
    EXPECT_EQ(clock.Next().clock, uint64_t{9'000'000} << 16);
}

TEST(FormatValues, AttributesRoundTripAndKeepUnknownTags) {
    FieldAttributes none;
    RecordWriter w0;
    ASSERT_TRUE(none.Write(w0));
    EXPECT_EQ(Bytes(w0), std::vector<uint8_t>{0});  // defaults are not written

    FieldAttributes a;
    a.what = ValueKind::kPassword;
    a.input = InputMode::kDigits;
    a.flags = FieldAttributes::kShowAlways;
    generator::Rule rule;
    rule.mode = generator::Mode::kPassphrase;
    rule.words = 7;
    rule.separator = u"+-";
    rule.capitals = true;
    rule.symbols = true;
    rule.symbolSet = u"#!";
    a.rule = rule;
    a.unknown.push_back({200, {1, 2, 3}});
    RecordWriter w;
    ASSERT_TRUE(a.Write(w));
    RecordReader r(w.Data(), w.Length());
    FieldAttributes back;
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(back, a);
    ASSERT_TRUE(back.rule.has_value());
    EXPECT_EQ(back.rule->separator, u"+-");
    EXPECT_EQ(back.rule->words, 7);

    // The default symbol set is stored as nothing and read back as nothing.
    FieldAttributes plain;
    plain.rule = generator::Rule{};
    plain.rule->symbolSet = generator::kAsciiSymbols;
    RecordWriter w2;
    ASSERT_TRUE(plain.Write(w2));
    RecordReader r2(w2.Data(), w2.Length());
    ASSERT_TRUE(back.Read(r2));
    EXPECT_TRUE(back.rule->symbolSet.empty());
}

TEST(FormatValues, DamagedAttributesDoNotLoad) {
    const std::vector<std::vector<uint8_t>> cases = {
        {1},                        // one attribute announced, none there
        {1, 1, 2, 0, 1, 1},         // "what" with two bytes
        {1, 9, 5, 0, 1},            // runs past the record
        {1, 3, 4, 0, 9, 1, 1, 0},   // generator mode 9
        {1, 3, 4, 0, 1, 20, 1, 2},  // separator announced, missing
    };
    for (const auto& bytes : cases) {
        RecordReader r(bytes.data(), bytes.size());
        FieldAttributes a;
        EXPECT_FALSE(a.Read(r)) << testing::PrintToString(bytes);
    }
}

}  // namespace
