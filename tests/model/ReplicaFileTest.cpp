// The replica file beside the safe: its bytes and checksum, when a copy
// keeps its replica identity and when it takes a new one, and a write that
// replaces the file whole or leaves it as it was.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "model/ReplicaFile.h"
#include "platform/system/DevicePaths.h"

namespace {

namespace fs = std::filesystem;

class ReplicaFileTest : public ::testing::Test {
protected:
    // Each test works in a fresh temp folder that becomes the device folder, so \Safe.rep is
    // folder/Safe.rep. TearDown removes the folder again.
    void SetUp() override {
        char pattern[] = "/tmp/zafora-replica-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        platform::SetDeviceFolder(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Host(const char* name) const { return folder + "/" + name; }
    // Writes raw bytes as the replica file, outside ReplicaFile, so that damaged files can be
    // planted.
    void Put(const std::vector<uint8_t>& bytes) const {
        std::ofstream(Host("Safe.rep"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // Reads the whole file back as bytes. A missing file gives an empty vector.
    std::vector<uint8_t> Get() const {
        std::ifstream in(Host("Safe.rep"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string folder;
    const std::u16string path = u"\\Safe";
    const std::u16string file = u"\\Safe.rep";
};

// Fills each field with distinct values so that a misplaced byte shows in the comparisons.
ReplicaFile Sample() {
    ReplicaFile replica;
    for (uint8_t i = 0; i < 16; ++i) {
        replica.replica.bytes[i] = static_cast<uint8_t>(0x10 + i);
        replica.bundleDigest[i] = static_cast<uint8_t>(0x30 + i);
        replica.keyId[i] = static_cast<uint8_t>(0x50 + i);
    }
    replica.lastBundle = 0x0102030405060708ull;
    replica.saveCounter = 0x0A0B0C0D;
    replica.keyClock = 0x8877665544332211ull;
    return replica;
}

std::vector<uint8_t> Bytes(const ReplicaFile& replica) {
    const auto encoded = replica.Encode();
    return {encoded.begin(), encoded.end()};
}

// The first 34 bytes of Sample() in a file of the given version.
std::vector<uint8_t> Head(uint8_t version) {
    // Magic, version, a zero byte, 16 identity bytes, lastBundle as 8 little-endian bytes and
    // saveCounter as 4: 6 + 16 + 8 + 4 = 34.
    std::vector<uint8_t> bytes = {'Z', 'R', 'E', 'P', version, 0};
    for (uint8_t i = 0; i < 16; ++i)
        bytes.push_back(static_cast<uint8_t>(0x10 + i));
    bytes.insert(bytes.end(), {8, 7, 6, 5, 4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A});
    return bytes;
}

TEST_F(ReplicaFileTest, BytesAreAsDocumented) {
    std::vector<uint8_t> expected = Head(2);
    for (uint8_t i = 0; i < 16; ++i)
        expected.push_back(static_cast<uint8_t>(0x30 + i));
    for (uint8_t i = 0; i < 16; ++i)
        expected.push_back(static_cast<uint8_t>(0x50 + i));
    // Version 2 adds the bundle digest and the key id, 16 bytes each, and keyClock as 8
    // little-endian bytes, making 74 bytes before the checksum.
    expected.insert(expected.end(), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    // BLAKE2b whose digest length is 8 (not a longer digest cut to 8).
    uint8_t sum[8], cut[64];
    ASSERT_EQ(crypto_generichash(sum, 8, expected.data(), expected.size(), nullptr, 0), 0);
    ASSERT_EQ(crypto_generichash(cut, 64, expected.data(), expected.size(), nullptr, 0), 0);
    // The two must differ, because BLAKE2b mixes the digest length into its state. This rules out
    // taking the first 8 bytes of a longer hash.
    ASSERT_NE(std::vector<uint8_t>(sum, sum + 8), std::vector<uint8_t>(cut, cut + 8));
    // As another implementation of BLAKE2b (Python's hashlib) gives it.
    const std::vector<uint8_t> known = {0xec, 0xaf, 0xcc, 0x11, 0x86, 0x67, 0x92, 0x6a};
    ASSERT_EQ(std::vector<uint8_t>(sum, sum + 8), known);
    // 74 bytes plus the 8-byte checksum make kSize, 82.
    expected.insert(expected.end(), sum, sum + 8);
    EXPECT_EQ(Bytes(Sample()), expected);
    EXPECT_EQ(expected.size(), ReplicaFile::kSize);
    EXPECT_EQ(ReplicaFile::Decode(expected.data(), expected.size()), Sample());
}

TEST_F(ReplicaFileTest, AFileOfVersion1StillReads) {
    // Version 1 is the 34-byte head followed by its checksum, 42 bytes. The fields it lacks decode
    // as zero.
    std::vector<uint8_t> old = Head(1);
    const std::vector<uint8_t> known = {0x35, 0xa8, 0x32, 0xef, 0x31, 0x5b, 0x9a, 0xf2};
    old.insert(old.end(), known.begin(), known.end());
    ASSERT_EQ(old.size(), ReplicaFile::kSizeVersion1);
    ReplicaFile expected = Sample();
    expected.bundleDigest = {};
    expected.keyId = {};
    expected.keyClock = 0;
    EXPECT_EQ(ReplicaFile::Decode(old.data(), old.size()), expected);
    // A version 1 header over version 2's length, or the reverse, is damage.
    std::vector<uint8_t> longer = Bytes(Sample());
    longer[4] = 1;
    // The checksum is recomputed, so the only thing wrong is that the version and the length
    // disagree.
    crypto_generichash(longer.data() + 74, 8, longer.data(), 74, nullptr, 0);
    EXPECT_FALSE(ReplicaFile::Decode(longer.data(), longer.size()));
    old[4] = 2;
    crypto_generichash(old.data() + 34, 8, old.data(), 34, nullptr, 0);
    EXPECT_FALSE(ReplicaFile::Decode(old.data(), old.size()));
}

TEST_F(ReplicaFileTest, ACopyKeepsItsReplicaUnlessTheFileOrTheSafeSaysOtherwise) {
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> file;  // empty: no file
        uint32_t safeCounter;
        bool renewed;
    };
    // Makes a file from Sample with one bit flipped at a byte offset: 6 lies in the identity (6 to
    // 21), 33 in the save counter (30 to 33), 70 in the key clock (66 to 73) and 81 in the
    // checksum (74 to 81).
    auto flipped = [](size_t at) {
        return [at] {
            std::vector<uint8_t> bytes = Bytes(Sample());
            bytes[at] ^= 0x01;
            return bytes;
        };
    };
    // A safe counter below the file's means the safe is older than the file, as after restoring a
    // backup.
    const uint32_t counter = Sample().saveCounter;
    const Case cases[] = {
        {"the same save", [] { return Bytes(Sample()); }, counter, false},
        {"saves since", [] { return Bytes(Sample()); }, counter + 5, false},
        {"a restored backup (an older safe)", [] { return Bytes(Sample()); }, counter - 1, true},
        {"no file", {}, counter, true},
        {"an empty file", [] { return std::vector<uint8_t>{}; }, counter, true},
        {"a bit of the identity flipped", flipped(6), counter, true},
        {"a bit of the counter flipped", flipped(33), counter, true},
        {"a bit of the key clock flipped", flipped(70), counter, true},
        {"a bit of the checksum flipped", flipped(81), counter, true},
        {"another version, its checksum right",
         [] {
             auto b = Bytes(Sample());
             // Version 3 is refused even with a valid checksum.
             b[4] = 3;
             crypto_generichash(b.data() + 74, 8, b.data(), 74, nullptr, 0);
             return b;
         },
         counter, true},
        {"cut short",
         [] {
             auto b = Bytes(Sample());
             b.pop_back();
             return b;
         },
         counter, true},
        {"a byte too many",
         [] {
             auto b = Bytes(Sample());
             b.push_back(0);
             return b;
         },
         counter, true},
    };
    for (const Case& c : cases) {
        fs::remove(Host("Safe.rep"));
        if (c.file)
            Put(c.file());
        // Starts as the opposite of the expected answer, so the check fails if the call leaves it
        // unset.
        bool renewed = !c.renewed;
        const ReplicaFile replica = ReplicaForSafe(path, c.safeCounter, &renewed);
        EXPECT_EQ(renewed, c.renewed) << c.what;
        // On renewal the identity is new and nonzero, the bundle state is cleared, and the save
        // counter is taken from the safe.
        if (c.renewed) {
            EXPECT_NE(replica.replica, Sample().replica) << c.what;
            EXPECT_FALSE(replica.replica.IsZero()) << c.what;
            EXPECT_EQ(replica.lastBundle, 0u) << c.what;
            EXPECT_EQ(replica.saveCounter, c.safeCounter) << c.what;
            EXPECT_EQ(replica.bundleDigest, ReplicaFile::Digest{}) << c.what;
            // A readable file's knowledge of the sync key outlives its replica.
            const bool readable = c.file && ReplicaFile::Decode(c.file().data(), c.file().size());
            EXPECT_EQ(replica.keyClock, readable ? Sample().keyClock : 0u) << c.what;
        } else {
            EXPECT_EQ(replica, Sample()) << c.what;
        }
    }
}

TEST_F(ReplicaFileTest, AWriteReplacesTheFileWholeOrNotAtAll) {
    // The replica file's device path is the safe's path with .rep appended.
    EXPECT_EQ(ReplicaFilePath(path), file);
    ASSERT_TRUE(WriteReplicaFile(file, Sample()));
    EXPECT_EQ(Get(), Bytes(Sample()));
    ReplicaFile next = Sample();
    next.lastBundle += 1;
    ASSERT_TRUE(WriteReplicaFile(file, next));
    EXPECT_EQ(ReadReplicaFile(file), next);
    // The file is left readable and writable by its owner only.
    EXPECT_EQ(fs::status(Host("Safe.rep")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // The temporary name is taken by a folder: nothing written, the file as it was.
    fs::create_directory(Host("Safe.rep.tmp"));
    // The write goes through Safe.rep.tmp, so a folder under that name stops it before Safe.rep is
    // touched.
    EXPECT_FALSE(WriteReplicaFile(file, Sample()));
    EXPECT_EQ(ReadReplicaFile(file), next);
    fs::remove(Host("Safe.rep.tmp"));

    // The name itself is a folder with something in it: the rename fails and
    // the temporary file goes again.
    fs::remove(Host("Safe.rep"));
    fs::create_directories(Host("Safe.rep/inside"));
    EXPECT_FALSE(WriteReplicaFile(file, Sample()));
    EXPECT_FALSE(fs::exists(Host("Safe.rep.tmp")));
    // With the folder in the way, nothing readable is at the name.
    EXPECT_FALSE(ReadReplicaFile(file));
}

}  // namespace
