// Byte layouts of the header, the entries and the data file, and
// the journaled save with its recovering load.
#include <gtest/gtest.h>

#include <sodium.h>

#include "TestDb.h"
#include "arkstore/files/EncryptedPageFile.h"

namespace arktest {
namespace {

class Format : public CheapStretch {};

TEST_F(Format, HeaderBytesSitAtTheirOffsets) {
    MemFs fs;
    auto db = NewDb(fs);
    ASSERT_EQ(db->Create(kPath, kType, u"Ab", 0x1234, 256), 0);
    ASSERT_EQ(db->SetUserWord(0xA55A), 0);
    const Bytes& f = fs.Contents(kInd);
    // With no password set yet, the index holds only the 240-byte header and no 24-byte entries.
    ASSERT_EQ(f.size(), 240u);
    // Little-endian readers: u16(0) is f[0] | f[1] << 8, so the name's first unit u'A' is stored
    // as the bytes 0x41, 0x00.
    auto u16 = [&](size_t o) { return f[o] | (f[o + 1] << 8); };
    auto u32 = [&](size_t o) {
        return uint32_t(f[o]) | (uint32_t(f[o + 1]) << 8) | (uint32_t(f[o + 2]) << 16) |
               (uint32_t(f[o + 3]) << 24);
    };
    // The name is stored as UTF-16 in the first 64 bytes. "Ab" fills bytes 0..3, and everything up
    // to byte 64 must be zero.
    EXPECT_EQ(u16(0), u'A');
    EXPECT_EQ(u16(2), u'b');
    for (size_t o = 4; o < 64; ++o)
        EXPECT_EQ(f[o], 0) << o;
    EXPECT_EQ(u32(0x44), kType);
    EXPECT_EQ(u16(0x48), 0x1234);
    EXPECT_EQ(u16(0x4A), 0);
    EXPECT_EQ(u16(0x4C), 0) << "flags: no key blob, journal bit clear";
    EXPECT_EQ(u16(0x4E), 0xA55A);
    EXPECT_EQ(u32(0x50), db->GetCreationTime());
    EXPECT_EQ(u32(0x54), db->GetModificationTime());
    EXPECT_EQ(u32(0x58), 0u);
    EXPECT_EQ(u16(0x5C), 0);
    // The 256 given to Create comes back as 252 here, four less. It is the same step as the block
    // size 30 giving 26-byte payloads in the test below.
    EXPECT_EQ(u16(0x5E), 252);
    // The word at 0x60 must repeat the 32-bit word at 0x40, whatever that word holds.
    EXPECT_EQ(u32(0x60), u32(0x40));
    // Without a password, every byte from 0x64 to the end of the header stays zero: no key blob,
    // scheme fields, checksum or code.
    for (size_t o = 0x64; o < 240; ++o)
        EXPECT_EQ(f[o], 0) << o;

    // SetPassword rewrites the header in place, so the flags word goes from 0 to 6.
    ASSERT_EQ(db->SetPassword(u"pw"), 0);
    EXPECT_EQ(fs.Contents(kInd)[0x4C], 2 | 4)
        << "flags bit 1: key blob stored; bit 2: codes over the groups of entries";
    int nonZero = 0;
    for (size_t o = 0x64; o < 0xAC; ++o)
        nonZero += fs.Contents(kInd)[o] != 0;
    // This only checks loosely that the 72 bytes from 0x64 to 0xAB were filled rather than left
    // zero. Some zero bytes may still occur by chance.
    EXPECT_GT(nonZero, 50);
    // The key scheme: marker, scheme 2, salt, cost, lanes, algorithm, key
    // flags, checksum; the integrity code and the spare words stay zero.
    const Bytes& g = fs.Contents(kInd);
    EXPECT_EQ(g[0xAC], 'A');
    EXPECT_EQ(g[0xAD], 'K');
    EXPECT_EQ(g[0xAE] | (g[0xAF] << 8), 2);
    int saltNonZero = 0;
    for (size_t o = 0xB0; o < 0xC0; ++o)
        saltNonZero += g[o] != 0;
    // This checks that the 16-byte salt at 0xB0..0xBF was filled in. Up to half of its bytes may
    // be zero.
    EXPECT_GT(saltNonZero, 8);
    auto g32 = [&](size_t o) {
        return uint32_t(g[o]) | (uint32_t(g[o + 1]) << 8) | (uint32_t(g[o + 2]) << 16) |
               (uint32_t(g[o + 3]) << 24);
    };
    // Passes and memory come from the fixture's settings, which shows that SetPassword records the
    // cost it actually used.
    EXPECT_EQ(g32(0xC0), kCheapPasses);
    EXPECT_EQ(g32(0xC4), kCheapMemoryKiB);
    EXPECT_EQ(g[0xC8], 1) << "lanes";
    EXPECT_EQ(g[0xC9], 2) << "Argon2id 1.3";
    EXPECT_EQ(g[0xCA] | (g[0xCB] << 8), 0) << "no switch pending";
    uint8_t checksum[8];
    ark::KeyChecksum(HeaderOf(g), checksum);
    // The 8-byte checksum at 0xCC..0xD3 must equal what ark::KeyChecksum computes over the parsed
    // header.
    EXPECT_EQ(Bytes(g.begin() + 0xCC, g.begin() + 0xD4), Bytes(checksum, checksum + 8));
    uint8_t expected[8];
    {
        // BLAKE2b-64 of the bytes 0xAC..0xCB and then the key blob.
        Bytes input(g.begin() + 0xAC, g.begin() + 0xCC);
        // The hash input is the 32 scheme bytes from 0xAC, followed by the 72-byte blob from 0x64:
        // 104 bytes in that order.
        input.insert(input.end(), g.begin() + 0x64, g.begin() + 0xAC);
        crypto_generichash(expected, 8, input.data(), input.size(), nullptr, 0);
    }
    // Recomputing the checksum with libsodium ties KeyChecksum to this exact layout. Reordering
    // the fields in either place would fail here.
    EXPECT_EQ(Bytes(checksum, checksum + 8), Bytes(expected, expected + 8));
    // The integrity code is there; the journal's checksum and the spare word
    // are zero in the index file.
    int codeNonZero = 0;
    // The integrity code takes the 16 bytes from 0xD4 to 0xE3.
    for (size_t o = 0xD4; o < 0xE4; ++o)
        codeNonZero += g[o] != 0;
    EXPECT_GT(codeNonZero, 8);
    for (size_t o = 0xE4; o < 240; ++o)
        EXPECT_EQ(g[o], 0) << o;
}

TEST_F(Format, EntryBytesSitAtTheirOffsets) {
    MemFs fs;
    auto db = CreateDb(fs);
    // The first record is given an explicit id of 100, so its entry's time is expected to be 0
    // (checked below).
    Add(db.get(), Text("x"), 0, 0, 100);
    // The two words passed here reappear at entry offsets 16 and 10.
    uint32_t id = Add(db.get(), Pattern(300, 1), 0x11223344, 0x5566);
    const Bytes& f = fs.Contents(kInd);
    // 240 header bytes plus two 24-byte entries gives 288.
    ASSERT_EQ(f.size(), 240u + 2 * 24);
    // o = 264, the start of the second entry.
    const size_t o = 240 + 24;
    auto u32 = [&](size_t p) {
        return uint32_t(f[p]) | (uint32_t(f[p + 1]) << 8) | (uint32_t(f[p + 2]) << 16) |
               (uint32_t(f[p + 3]) << 24);
    };
    EXPECT_EQ(u32(o + 0), 256u) << "second record's chain starts after the first block";
    EXPECT_EQ(u32(o + 4), 300u);
    // Layout of each entry: 0 is the chain start, 4 the length, 8 a 16-bit count (2 for this
    // 300-byte record), 10 the 16-bit word, 12 the id, 16 the 32-bit word, and 20 the record time.
    EXPECT_EQ(f[o + 8] | (f[o + 9] << 8), 2);
    EXPECT_EQ(f[o + 10] | (f[o + 11] << 8), 0x5566);
    EXPECT_EQ(u32(o + 12), id);
    EXPECT_EQ(u32(o + 16), 0x11223344u);
    EXPECT_EQ(u32(o + 20), db->GetChangeAccess()->GetRecordTime(id));
    EXPECT_EQ(EntryOf(f, 0).time, 0u) << "explicit id below 65536 has time 0";
    // The header's lastId follows the id that Add assigned.
    EXPECT_EQ(HeaderOf(f).lastId, id);
}

TEST_F(Format, DataFileIsPagesEncipheredWithTheirOwnVector) {
    uint8_t iv[8];
    ark::EncryptedPageFile::PageIv(0, iv);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(iv), 8), std::string("Jn7.~U6j"));
    ark::EncryptedPageFile::PageIv(300, iv);
    // The page number is added to each byte and then cut to 8 bits. 'J' is 74, so 74 + 300 = 374,
    // which wraps to 118.
    EXPECT_EQ(iv[0], static_cast<uint8_t>('J' + 300));
    EXPECT_EQ(iv[7], static_cast<uint8_t>('c' + 7 + 300));

    MemFs fs;
    auto db = CreateDb(fs);
    const Bytes secret = Text(std::string(500, 'S'));
    uint32_t id = Add(db.get(), secret);
    const Bytes& f = fs.Contents(kDat);
    EXPECT_EQ(f.size() % 8, 0u);
    // A 500-byte record ends up as a 512-byte data file, which is whole 8-byte pages.
    EXPECT_EQ(f.size(), 512u);
    // The first 16 plaintext 'S' bytes must not appear anywhere in the file, so the pages are
    // enciphered.
    EXPECT_EQ(std::search(f.begin(), f.end(), secret.begin(), secret.begin() + 16), f.end())
        << "no clear text in the data file";
    EXPECT_EQ(ReadAll(db.get(), id), secret);
}

TEST_F(Format, EveryWriteKeepsDataLengthAMultipleOfEight) {
    MemFs fs;
    auto db = CreateDb(fs, u"pw", 30);  // 26-byte payloads: blocks straddle pages
    for (int i = 0; i < 60; ++i) {
        // Record lengths run 0, 7, 14, … up to 413. The first Add therefore stores an empty
        // record.
        uint32_t id = Add(db.get(), Pattern(static_cast<size_t>(i * 7), i));
        EXPECT_EQ(fs.Contents(kDat).size() % 8, 0u);
        EXPECT_EQ(ReadAll(db.get(), id), Pattern(static_cast<size_t>(i * 7), i));
    }
}

TEST_F(Format, ReadBeyondTheEndOfTheDataFileIsEndOfFile) {
    MemFs fs;
    auto db = CreateDb(fs);
    // The page file is driven directly, without the database, using a cipher from
    // CreateCryptAlgorithm and a 56-byte key whose first three bytes are set.
    ark::EncryptedPageFile file(fs.NewFile(ark::FileRole::kData), CreateCryptAlgorithm(1, 1, 56));
    ASSERT_EQ(file.Create(u"/pages"), 0);
    uint8_t key[56] = {1, 2, 3};
    file.cipher()->SetKey(key);
    uint8_t buffer[16];
    // An empty file answers a read with kArkEndOfFile rather than returning zeros.
    EXPECT_EQ(file.Read(0, buffer, 16), kArkEndOfFile);
    EXPECT_EQ(file.Write(3000, "abc", 3), 0) << "a write beyond the end creates the page";
    int32_t size = 0;
    file.GetSize(&size);
    // A write ending at 3003 rounds the file up to the next multiple of 8: 3008, which is 2048 +
    // 960.
    EXPECT_EQ(size, 2048 + 960);
    EXPECT_EQ(file.Read(3000, buffer, 3), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "abc");
    // 4096 lies past 3008, so this read hits end of file.
    EXPECT_EQ(file.Read(4096, buffer, 8), kArkEndOfFile);
}

TEST_F(Format, IndexFileLengthFollowsTheEntryCountAndJournalMirrorsItAtRest) {
    MemFs fs;
    auto db = CreateDb(fs);
    std::string why;
    for (int i = 1; i <= 7; ++i) {
        uint32_t id = Add(db.get(), Pattern(10, i));
        const Bytes next = Pattern(300, i);
        ASSERT_EQ(db->WriteRecord(id, next.data(), 300), 0);
        // The entry count may be larger than i, so it is read from the header instead of being
        // assumed.
        const auto count = static_cast<size_t>(HeaderOf(fs.Contents(kInd)).entryCount);
        EXPECT_GE(count, static_cast<size_t>(i));
        EXPECT_EQ(fs.Contents(kInd).size(), 240u + 24u * count);
        // Bit 0 of the flags, the journal bit, is clear in the index at rest after every save.
        EXPECT_EQ(fs.Contents(kInd)[0x4C] & 1, 0);
        EXPECT_TRUE(IsMirror(fs.Contents(kTmp), fs.Contents(kInd), &why)) << why;
    }
    // Closing the database must leave the journal still mirroring the index.
    db.reset();
    EXPECT_TRUE(IsMirror(fs.Contents(kTmp), fs.Contents(kInd), &why)) << why;
}

// A journal copy that the save marked complete, holding the state `with`.
Bytes CompleteJournal(const Bytes& index) {
    Bytes j = index;
    // Bit 0 at 0x4C marks the journal complete. The header test shows this bit clear in an index
    // at rest.
    j[0x4C] |= 1;
    return j;
}

TEST_F(Format, CompleteJournalReplacesIndex) {
    MemFs fs;
    auto db = CreateDb(fs);
    uint32_t a = Add(db.get(), Text("first"));
    const Bytes oneRecord = fs.Contents(kInd);
    uint32_t b = Add(db.get(), Text("second"));
    db.reset();
    // The save of `b` was interrupted after the journal was complete.
    fs.Contents(kTmp) = CompleteJournal(fs.Contents(kInd));
    // This cuts the older index to 250 bytes, which ends 10 bytes into its first entry.
    fs.Contents(kInd) = Bytes(oneRecord.begin(), oneRecord.begin() + 250);
    auto again = OpenDb(fs);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ReadAll(again.get(), a), Text("first"));
    EXPECT_EQ(ReadAll(again.get(), b), Text("second"));
    // The load rebuilt the index from the journal, so both entries are present and the journal bit
    // is cleared again.
    EXPECT_EQ(fs.Contents(kInd).size(), 240u + 48u);
    EXPECT_EQ(fs.Contents(kInd)[0x4C] & 1, 0);
    std::string why;
    EXPECT_TRUE(IsMirror(fs.Contents(kTmp), fs.Contents(kInd), &why)) << why;
}

// An unmarked journal that is not the index's mirror (a save interrupted
// before its commit, or an older build's) is ignored, and the first unlock
// writes the mirror whole; the next save keeps it.
TEST_F(Format, IncompleteJournalIsIgnoredAndMadeTheMirror) {
    MemFs fs;
    auto db = CreateDb(fs);
    uint32_t a = Add(db.get(), Text("first"));
    db.reset();
    for (const bool older : {false, true}) {
        Bytes journal = fs.Contents(kInd);
        // Raising the count byte makes the journal differ from the index while its flag bit 0
        // stays clear.
        journal[0x5C] = 5;  // claims more entries; flag bit 0 clear
        // The case with older = true leaves an empty journal.
        fs.Contents(kTmp) = older ? Bytes{} : journal;
        auto again = OpenDb(fs);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(ReadAll(again.get(), a), Text("first"));
        std::string why;
        EXPECT_TRUE(IsMirror(fs.Contents(kTmp), fs.Contents(kInd), &why)) << why;
        Add(again.get(), Text("next"));
        EXPECT_TRUE(IsMirror(fs.Contents(kTmp), fs.Contents(kInd), &why)) << why;
    }
}

TEST_F(Format, JournalShorterThanItsEntriesIsIgnored) {
    MemFs fs;
    auto db = CreateDb(fs);
    uint32_t a = Add(db.get(), Text("first"));
    Add(db.get(), Text("second"));
    db.reset();
    Bytes journal = CompleteJournal(fs.Contents(kInd));
    // One byte short of what its own entry count needs, so the load falls back to the index.
    journal.resize(journal.size() - 1);
    fs.Contents(kTmp) = journal;
    auto again = OpenDb(fs);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ReadAll(again.get(), a), Text("first"));
}

// Without the journal's mirror (earlier builds kept it empty at rest), a cut
// index has nothing to be rebuilt from.
TEST_F(Format, TruncatedIndexWithoutAMirrorIsRefused) {
    MemFs fs;
    {
        auto db = CreateDb(fs);
        Add(db.get(), Text("first"));
    }
    fs.Contents(kTmp).clear();
    Bytes index = fs.Contents(kInd);
    // Dropping one byte cuts the last entry. Keeping only 100 bytes, further below, cuts into the
    // 240-byte header. Both fail with end of file.
    fs.Contents(kInd) = Bytes(index.begin(), index.end() - 1);
    int32_t r = 0;
    EXPECT_EQ(OpenDb(fs, u"pw", &r), nullptr);
    EXPECT_EQ(r, kArkEndOfFile);
    fs.Contents(kInd) = Bytes(index.begin(), index.begin() + 100);
    EXPECT_EQ(OpenDb(fs, u"pw", &r), nullptr);
    EXPECT_EQ(r, kArkEndOfFile);
}

// Each case writes a 16-bit value little-endian at offset. The name becomes the suffix of the
// test's name.
struct BadHeaderCase {
    const char* name;
    size_t offset;
    uint16_t value;
};

class ImpossibleHeader : public CheapStretch,
                         public ::testing::WithParamInterface<BadHeaderCase> {};

TEST_P(ImpossibleHeader, IsRefused) {
    MemFs fs;
    CreateDb(fs);
    Bytes& index = fs.Contents(kInd);
    index[GetParam().offset] = GetParam().value & 0xFF;
    index[GetParam().offset + 1] = GetParam().value >> 8;
    fs.Contents(kTmp).clear();  // no mirror to rebuild it from
    int32_t r = 0;
    EXPECT_EQ(OpenDb(fs, u"pw", &r), nullptr);
    // The test only requires a negative failure code, not a particular one.
    EXPECT_LT(r, 0);
}

// The count at 0x5C is 0xFFFF (negative as a signed 16-bit value) or 3, which is more than the
// file holds. The payload at 0x5E is 0, or 0x8000, which is negative.
INSTANTIATE_TEST_SUITE_P(Format, ImpossibleHeader,
                         ::testing::Values(BadHeaderCase{"NegativeCount", 0x5C, 0xFFFF},
                                           BadHeaderCase{"CountBeyondFile", 0x5C, 3},
                                           BadHeaderCase{"ZeroPayload", 0x5E, 0},
                                           BadHeaderCase{"NegativePayload", 0x5E, 0x8000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Format, NameWithoutTerminatorIsCutAt31) {
    MemFs fs;
    CreateDb(fs);
    Bytes& index = fs.Contents(kInd);
    // Puts 'x' into each even byte of the 64-byte name field. The odd bytes are left as CreateDb
    // wrote them.
    for (size_t o = 0; o < 64; o += 2)
        index[o] = 'x';
    auto db = OpenDb(fs);
    ASSERT_NE(db, nullptr);
    // A name with no terminator is read as at most 31 units.
    EXPECT_EQ(std::u16string(db->GetName()), std::u16string(31, u'x'));
}

}  // namespace
}  // namespace arktest
