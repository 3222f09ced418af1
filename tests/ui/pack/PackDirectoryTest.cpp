/*
 * Tests the pack directory readers against packs built by the art tool's writer and against
 * directories typed in as little-endian words. From these cases a skin directory is a 32-bit count
 * followed by (offset, size) pairs, and an icon directory counts pairs and reads two per icon,
 * colour then opacity. The cases cover the expected status for each kind of damage, whether the
 * output list is emptied on refusal, refusal of every truncated prefix, and EntryBytes giving an
 * empty span for an entry outside the buffer.
 */
#include "ui/pack/PackDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/art/PackWriter.h"

namespace ui::pack {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian 32-bit values back to back: a hand-made directory.
Bytes Words(std::initializer_list<std::uint32_t> words) {
    // Lowest byte first, taken by shifting, so the bytes do not depend on the host's byte order.
    Bytes out;
    for (std::uint32_t w : words) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    return out;
}

// Appends filler bytes so that directory offsets can point inside the file.
Bytes WithTail(Bytes bytes, std::size_t tail) {
    bytes.resize(bytes.size() + tail, 0xAB);
    return bytes;
}

// Three entries, including an empty one. EXPECT is used here because gtest's ASSERT cannot be used
// in a function that returns a value.
Bytes BuiltSkinPack() {
    Bytes pack;
    std::string error;
    EXPECT_TRUE(art::BuildSkinPack({Bytes{1, 2, 3}, Bytes{}, Bytes{9, 9, 9, 9, 9}}, pack, error));
    return pack;
}

Bytes BuiltIconPack() {
    Bytes pack;
    std::string error;
    EXPECT_TRUE(
        art::BuildIconPack({{Bytes{1, 2}, Bytes{3}}, {Bytes{4, 5, 6}, Bytes{7, 8}}}, pack, error));
    return pack;
}

TEST(SkinPackDirectory, WrittenPackReadsBackEveryEntry) {
    const Bytes pack = BuiltSkinPack();
    std::vector<PackEntry> entries;
    ASSERT_EQ(ReadSkinDirectory(pack, pack.size(), entries), PackStatus::Ok);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].offset, 28u);  // 4 + 3 x 8
    const auto first = EntryBytes(pack, entries[0]);
    EXPECT_EQ(Bytes(first.begin(), first.end()), (Bytes{1, 2, 3}));
    EXPECT_EQ(entries[1].size, 0u);
    EXPECT_EQ(EntryBytes(pack, entries[2]).size(), 5u);
    EXPECT_EQ(EntryBytes(pack, entries[2])[4], 9);
}

// The reader needs only the directory bytes plus the total file size, so a caller can read the
// directory first and the images later.
TEST(SkinPackDirectory, DirectoryPrefixIsEnoughWhenTheFileSizeIsKnown) {
    const Bytes pack = BuiltSkinPack();
    const std::size_t directory = SkinDirectorySize(3);
    std::vector<PackEntry> entries;
    EXPECT_EQ(ReadSkinDirectory(std::span(pack).first(directory), pack.size(), entries),
              PackStatus::Ok);
    EXPECT_EQ(entries.size(), 3u);
    // The same prefix with a file that ends early: the last entry is outside.
    EXPECT_EQ(ReadSkinDirectory(std::span(pack).first(directory), pack.size() - 1, entries),
              PackStatus::EntryOutsideFile);
    EXPECT_TRUE(entries.empty());
}

struct RefusalCase {
    const char* name;
    Bytes file;
    PackStatus expected;
};

class SkinPackRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(SkinPackRefusal, DamagedDirectoryIsRefused) {
    const RefusalCase& c = GetParam();
    // Filled with a dummy entry beforehand, to show that a refusal empties the output instead of
    // leaving old entries in it.
    std::vector<PackEntry> entries{{1, 1}};
    EXPECT_EQ(ReadSkinDirectory(c.file, c.file.size(), entries), c.expected);
    EXPECT_TRUE(entries.empty());
}

// ShortCount has fewer than 4 bytes. DirectoryCutShort claims two entries but holds only one and a
// half. EntryPastEnd is 12 + 5 = 17 on a 16-byte file. OffsetPlusSizeWraps sums to 0x10 in 32
// bits, which would pass a wrapping check. SecondEntryBad has a valid first entry and a bad second
// one on a 21-byte file.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinPackRefusal,
    testing::Values(
        RefusalCase{"EmptyFile", {}, PackStatus::Truncated},
        RefusalCase{"ShortCount", {1, 0, 0}, PackStatus::Truncated},
        RefusalCase{"CountZero", WithTail(Words({0}), 16), PackStatus::NoImages},
        RefusalCase{"DirectoryCutShort", Words({2, 12, 0}), PackStatus::Truncated},
        RefusalCase{"HugeCountOnSmallFile", WithTail(Words({0xFFFFFFFF}), 64),
                    PackStatus::Truncated},
        RefusalCase{"EntryPastEnd", WithTail(Words({1, 12, 5}), 4), PackStatus::EntryOutsideFile},
        RefusalCase{"OffsetPastEnd", WithTail(Words({1, 100, 0}), 4), PackStatus::EntryOutsideFile},
        RefusalCase{"OffsetPlusSizeWraps", WithTail(Words({1, 0xFFFFFFF0, 0x20}), 4),
                    PackStatus::EntryOutsideFile},
        RefusalCase{"SecondEntryBad", WithTail(Words({2, 20, 1, 20, 0xFFFFFFFF}), 1),
                    PackStatus::EntryOutsideFile}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkinPackDirectory, EntryEndingExactlyAtTheFileEndIsAccepted) {
    // Offset 12 and size 4 on 16 bytes end exactly at the last byte, so the end bound is inclusive
    // of the file end.
    const Bytes file = WithTail(Words({1, 12, 4}), 4);
    std::vector<PackEntry> entries;
    EXPECT_EQ(ReadSkinDirectory(file, file.size(), entries), PackStatus::Ok);
}

TEST(SkinPackDirectory, EveryTruncationOfAPackIsRefused) {
    const Bytes pack = BuiltSkinPack();
    // Each proper prefix is passed with its own length as the file size, from an empty file up to
    // one byte short.
    for (std::size_t n = 0; n < pack.size(); ++n) {
        std::vector<PackEntry> entries;
        EXPECT_NE(ReadSkinDirectory(std::span(pack).first(n), n, entries), PackStatus::Ok) << n;
    }
}

TEST(IconPackDirectory, WrittenPackReadsBackColourAndOpacity) {
    const Bytes pack = BuiltIconPack();
    std::vector<IconEntry> icons;
    ASSERT_EQ(ReadIconDirectory(pack, pack.size(), icons), PackStatus::Ok);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(ReadU32(pack, 0), 4u);  // two pairs per icon
    EXPECT_EQ(EntryBytes(pack, icons[0].colour)[1], 2);
    EXPECT_EQ(EntryBytes(pack, icons[0].opacity)[0], 3);
    EXPECT_EQ(EntryBytes(pack, icons[1].colour).size(), 3u);
    EXPECT_EQ(EntryBytes(pack, icons[1].opacity)[1], 8);
}

// A valid colour entry alone does not make an icon: 0 or 1 pair gives NoImages.
TEST(IconPackDirectory, PairCountBelowTwoHoldsNoIcon) {
    for (std::uint32_t pairs : {0u, 1u}) {
        const Bytes file = WithTail(Words({pairs, 20, 1, 20, 1}), 4);
        std::vector<IconEntry> icons;
        EXPECT_EQ(ReadIconDirectory(file, file.size(), icons), PackStatus::NoImages) << pairs;
    }
}

TEST(IconPackDirectory, OddPairCountIgnoresTheLastPair) {
    // Three pairs: one icon; the third pair is not read, even if damaged.
    const Bytes file = WithTail(Words({3, 28, 1, 28, 1, 0xFFFFFFFF, 0xFFFFFFFF}), 1);
    std::vector<IconEntry> icons;
    ASSERT_EQ(ReadIconDirectory(file, file.size(), icons), PackStatus::Ok);
    EXPECT_EQ(icons.size(), 1u);
}

TEST(IconPackDirectory, OpacityOutsideTheFileIsRefused) {
    // The colour entry fits, but the opacity entry runs from 20 to 22 on a 21-byte file.
    const Bytes file = WithTail(Words({2, 20, 1, 20, 2}), 1);
    std::vector<IconEntry> icons;
    EXPECT_EQ(ReadIconDirectory(file, file.size(), icons), PackStatus::EntryOutsideFile);
}

TEST(IconPackDirectory, EveryTruncationOfAPackIsRefused) {
    const Bytes pack = BuiltIconPack();
    for (std::size_t n = 0; n < pack.size(); ++n) {
        std::vector<IconEntry> icons;
        EXPECT_NE(ReadIconDirectory(std::span(pack).first(n), n, icons), PackStatus::Ok) << n;
    }
}

TEST(IconPackDirectory, HugePairCountNeedsNoAllocation) {
    // 0xFFFFFFFF pairs make 0x7FFFFFFF icons. Their directory size of 4 + 16 x 0x7FFFFFFF is
    // beyond 32 bits and is returned as a 64-bit value, so it is compared with the 36-byte file
    // without overflow and refused as Truncated.
    const Bytes file = WithTail(Words({0xFFFFFFFF}), 32);
    std::vector<IconEntry> icons;
    EXPECT_EQ(ReadIconDirectory(file, file.size(), icons), PackStatus::Truncated);
    EXPECT_EQ(IconDirectorySize(0xFFFFFFFF), 4 + 16 * std::uint64_t{0x7FFFFFFF});
}

TEST(PackEntryBytes, EntryOutsideTheBufferGivesNothing) {
    // On 10 bytes: 8 + 3 ends at 11 and is out, the 0xFFFFFFFF offset starts past the end, and 8 +
    // 2 ends exactly at 10 and gives 2 bytes.
    const Bytes file(10, 1);
    EXPECT_TRUE(EntryBytes(file, {8, 3}).empty());
    EXPECT_TRUE(EntryBytes(file, {0xFFFFFFFF, 2}).empty());
    EXPECT_EQ(EntryBytes(file, {8, 2}).size(), 2u);
}

}  // namespace
}  // namespace ui::pack
