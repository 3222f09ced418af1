// Helpers shared by the engine's tests: databases over MemFs with the cheap
// key stretch, and record read-back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MemFs.h"
#include "arkstore/crypto/Integrity.h"
#include "arkstore/crypto/KeyWrap.h"
#include "arkstore/files/EncryptedPageFile.h"
#include "arkstore/format/DatabaseHeader.h"
#include "arkstore/format/IndexEntry.h"
#include "arkstore/records/ArkDatabase.h"
#include "crypt/CryptTesting.h"

namespace arktest {

inline constexpr uint32_t kType = 0x5A415246;
inline constexpr const char16_t* kPath = u"/safe";
inline const std::u16string kInd = u"/safe.ind";
inline const std::u16string kTmp = u"/safe.tmp";
inline const std::u16string kDat = u"/safe.dat";

// The cheap Argon2id cost of the databases tests make.
inline constexpr uint32_t kCheapPasses = 1;
inline constexpr uint32_t kCheapMemoryKiB = 8;

// Tests over MemFs make databases at the cheap cost (NewDb) and read those of
// the first key scheme at its cheap cost too.
class CheapStretch : public ::testing::Test {
protected:
    void SetUp() override { CryptTestingUseCheapLegacyStretch(1); }
    void TearDown() override { CryptTestingUseCheapLegacyStretch(0); }
};

// The format the databases that tests create are in (2 unless a test asks
// for 3; see FormatGuard).
inline int gTestFormat = 2;

// Sets gTestFormat for a scope.
class FormatGuard {
public:
    explicit FormatGuard(int format) : before_(gTestFormat) { gTestFormat = format; }
    ~FormatGuard() { gTestFormat = before_; }
    FormatGuard(const FormatGuard&) = delete;
    FormatGuard& operator=(const FormatGuard&) = delete;

private:
    int before_;
};

inline std::unique_ptr<ark::ArkDatabase> NewDb(MemFs& fs) {
    auto db = std::make_unique<ark::ArkDatabase>(&fs);
    EXPECT_EQ(db->Initialize(), 0);
    EXPECT_EQ(db->SetKeyCost(kCheapPasses, kCheapMemoryKiB), 0);
    EXPECT_EQ(db->SetFormat(gTestFormat), 0);
    return db;
}

inline std::unique_ptr<ark::ArkDatabase> CreateDb(MemFs& fs, const char16_t* password = u"pw",
                                                  int16_t blockSize = 256) {
    auto db = NewDb(fs);
    EXPECT_EQ(db->Create(kPath, kType, u"Safe", 1, blockSize), 0);
    if (password != nullptr) {
        EXPECT_EQ(db->SetPassword(password), 0);
    }
    return db;
}

// Open + CheckPassword; null when either fails (*result tells which code).
inline std::unique_ptr<ark::ArkDatabase> OpenDb(MemFs& fs, const char16_t* password = u"pw",
                                                int32_t* result = nullptr) {
    auto db = NewDb(fs);
    int32_t r = db->Open(kPath, kType);
    if (result != nullptr)
        *result = r;
    if (r != 0)
        return nullptr;
    if (password != nullptr && db->CheckPassword(password) != 1) {
        if (result != nullptr)
            *result = 1;
        return nullptr;
    }
    return db;
}

inline Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

inline Bytes Pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>((i * 131 + seed * 7 + i / 7) & 0xFF);
    return b;
}

// The record's bytes, or nothing with *ok false.
inline Bytes ReadAll(MArkDatabase* db, uint32_t id, bool* ok = nullptr) {
    int32_t length = 0;
    if (db->GetRecordSize(id, &length) != 0 || length < 0) {
        if (ok)
            *ok = false;
        return {};
    }
    Bytes b(static_cast<size_t>(length));
    int32_t r = db->ReadRecord(id, b.data());
    if (ok)
        *ok = r == 0;
    return b;
}

inline uint32_t Add(MArkDatabase* db, const Bytes& data, uint32_t parent = 0, uint16_t kind = 0,
                    uint32_t wanted = 0) {
    uint32_t id = wanted;
    EXPECT_EQ(db->AddRecord(parent, data.data(), static_cast<int32_t>(data.size()), &id, kind), 0);
    return id;
}

inline ark::DatabaseHeader HeaderOf(const Bytes& file) {
    ark::DatabaseHeader h{};
    std::memcpy(&h, file.data(), std::min(file.size(), sizeof h));
    return h;
}

inline ark::IndexEntry EntryOf(const Bytes& file, int index) {
    ark::IndexEntry e{};
    std::memcpy(&e, file.data() + ark::EntryOffset(index), sizeof e);
    return e;
}

// Keys cipher with the data key of the index file's header, unwrapped with
// password under the header's key scheme.
inline bool InstallDataKey(const Bytes& index, const char16_t* password, CAlgorithm* cipher) {
    const ark::DatabaseHeader h = HeaderOf(index);
    ark::KeyScheme scheme;
    if (!ark::ReadKeyScheme(h, &scheme))
        return false;
    std::unique_ptr<CAlgorithm> keyCipher(CreateCryptAlgorithm(1, 1, 56));
    uint8_t kek[56], key[56], check[16];
    bool ok = ark::DeriveKey(keyCipher.get(), scheme, password, kek) &&
              ark::UnwrapKey(keyCipher.get(), scheme, kek, h.keyBlob, key, check) &&
              ark::SetSchemeKey(cipher, scheme, key);
    ark::Wipe(key, sizeof key);
    return ok;
}

// Turns the closed database into one of the first key scheme, as earlier
// builds wrote them: the same data key, the data file enciphered under its
// first-scheme keying, the key blob wrapped the first scheme's way under
// password, the key scheme fields zero, and the journal empty.
inline bool ToFirstScheme(MemFs& fs, const char16_t* password, const std::u16string& base = kPath) {
    const std::u16string ind = base + u".ind", dat = base + u".dat";
    ark::DatabaseHeader h = HeaderOf(fs.Contents(ind));
    ark::KeyScheme current, first;
    if (!ark::ReadKeyScheme(h, &current))
        return false;
    std::unique_ptr<CAlgorithm> keyCipher(CreateCryptAlgorithm(1, 1, 56));
    std::unique_ptr<CAlgorithm> digest(CreateCryptAlgorithm(3, 1, 0));
    std::unique_ptr<CAlgorithm> firstCipher(CreateCryptAlgorithm(1, 1, 56));
    uint8_t kek[56], key[56], check[16];
    bool ok = ark::DeriveKey(keyCipher.get(), current, password, kek) &&
              ark::UnwrapKey(keyCipher.get(), current, kek, h.keyBlob, key, check) &&
              ark::SetSchemeKey(firstCipher.get(), first, key);
    {
        ark::EncryptedPageFile data(fs.NewFile(ark::FileRole::kData),
                                    CreateCryptAlgorithm(1, 1, 56));
        std::unique_ptr<ark::StoreFile> copy(fs.NewFile(ark::FileRole::kCopy));
        ok = ok && ark::SetSchemeKey(data.cipher(), current, key) && data.Open(dat.c_str()) == 0 &&
             copy->Create(u"/first.dat") == 0 &&
             data.ReencipherTo(copy.get(), firstCipher.get()) == 0;
    }
    ark::KeyDigest(digest.get(), key, check);
    ok = ok && ark::DeriveKey(keyCipher.get(), first, password, kek) &&
         ark::WrapKey(keyCipher.get(), first, kek, key, check, h.keyBlob);
    ark::WriteKeyScheme(first, &h);
    std::memset(h.keyChecksum, 0, sizeof h.keyChecksum);
    if (!ok)
        return false;
    fs.Contents(dat) = fs.Contents(u"/first.dat");
    fs.Delete(u"/first.dat");
    std::memcpy(fs.Contents(ind).data(), &h, sizeof h);
    // Those builds kept the journal empty at rest.
    fs.Contents(base + u".tmp").clear();
    return true;
}

// Recomputes the index file's key checksum and integrity code as the engine
// would have written them, after a test changed the index by hand (the data
// key unwrapped with password; live records read along their chains: in
// format 3 the code covers the tags stored after their content).
inline bool Reseal(MemFs& fs, const char16_t* password) {
    Bytes& index = fs.Contents(kInd);
    ark::DatabaseHeader h = HeaderOf(index);
    ark::KeyScheme scheme;
    if (!ark::ReadKeyScheme(h, &scheme) || scheme.version != ark::kSchemeCurrent)
        return false;
    std::unique_ptr<CAlgorithm> keyCipher(CreateCryptAlgorithm(1, 1, 56));
    uint8_t kek[56], key[56], check[16], integrityKey[ark::kIntegrityKeySize];
    if (!ark::DeriveKey(keyCipher.get(), scheme, password, kek) ||
        !ark::UnwrapKey(keyCipher.get(), scheme, kek, h.keyBlob, key, check)) {
        return false;
    }
    ark::IntegrityKey(key, integrityKey);
    ark::EncryptedPageFile data(fs.NewFile(ark::FileRole::kData), CreateCryptAlgorithm(1, 1, 56));
    const bool format3 = (h.flags & ark::kFlagFormat3) != 0;
    if (format3) {
        uint8_t pageKey[ark::kPageKeySize];
        ark::PageKey(key, pageKey);
        data.SetLayout(true, pageKey);
    }
    if (!ark::SetSchemeKey(data.cipher(), scheme, key) || data.Open(kDat.c_str()) != 0)
        return false;
    const int32_t tag = format3 ? ark::kTagSize : 0;
    const int32_t count = h.entryCount;
    std::vector<ark::IndexEntry> entries(static_cast<size_t>(count));
    std::vector<uint8_t> digests(static_cast<size_t>(count) * ark::kDigestSize);
    for (int32_t i = 0; i < count; ++i) {
        entries[i] = EntryOf(index, i);
        if (!entries[i].IsLive())
            continue;
        Bytes record;
        Bytes block(4 + static_cast<size_t>(h.payloadSize));
        const int32_t stored = entries[i].length + tag;
        for (int32_t at = entries[i].firstBlock;
             static_cast<int32_t>(record.size()) < stored && at >= 0;) {
            data.Read(at, block.data(), static_cast<int32_t>(block.size()));
            record.insert(record.end(), block.begin() + 4, block.end());
            std::memcpy(&at, block.data(), 4);
        }
        record.resize(static_cast<size_t>(stored));
        if (format3)
            std::memcpy(digests.data() + ark::kDigestSize * i, record.data() + entries[i].length,
                        ark::kDigestSize);
        else
            ark::RecordDigest(record.data(), record.size(), digests.data() + ark::kDigestSize * i);
    }
    ark::KeyChecksum(h, h.keyChecksum);
    ark::IntegrityCode(integrityKey, h, entries.data(), count, digests.data(), h.integrity);
    std::memcpy(index.data(), &h, sizeof h);
    return true;
}

// Writes clear bytes into the closed database's data file under its data key
// (unwrapped with password), as a damaged or hand-made file would hold them.
inline bool PatchData(MemFs& fs, const char16_t* password, int32_t offset, const void* bytes,
                      int32_t length) {
    ark::EncryptedPageFile file(fs.NewFile(ark::FileRole::kData), CreateCryptAlgorithm(1, 1, 56));
    bool ok = InstallDataKey(fs.Contents(kInd), password, file.cipher()) &&
              file.Open(kDat.c_str()) == 0 && file.Write(offset, bytes, length) == 0 &&
              file.Flush() == 0;
    file.Close();
    return ok;
}

// Whether journal is the mirror of index that the engine keeps at rest: the
// same bytes with flags bit 0 clear and, in place of the zero journal
// checksum, the checksum of the copy.
inline bool IsMirror(const Bytes& journal, const Bytes& index, std::string* why) {
    if (journal.size() != index.size() || index.size() < 240) {
        *why = "the journal is " + std::to_string(journal.size()) + " bytes, the index " +
               std::to_string(index.size());
        return false;
    }
    if ((journal[0x4C] & 1) != 0) {
        *why = "the journal is marked complete";
        return false;
    }
    Bytes expected = index;
    const ark::DatabaseHeader h = HeaderOf(index);
    const int32_t count = std::min<int32_t>(h.entryCount, (index.size() - 240) / 24);
    std::vector<ark::IndexEntry> entries(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        entries[i] = EntryOf(index, i);
    ark::JournalChecksum(h, entries.data(), count, expected.data() + 0xE4);
    if (journal != expected) {
        *why = "the journal's bytes differ from the index file's";
        return false;
    }
    return true;
}

// Every block reachable from each entry's chain, following the next offsets
// to the end; false when two chains share a block (or one loops or leaves
// the file), which makes two records overwrite each other sooner or later.
inline bool ChainsAreDisjoint(const Disk& disk, const char16_t* password, std::string* why) {
    MemFs fs(disk);
    const ark::DatabaseHeader h = HeaderOf(fs.Contents(kInd));
    ark::EncryptedPageFile file(fs.NewFile(ark::FileRole::kData), CreateCryptAlgorithm(1, 1, 56));
    if (!InstallDataKey(fs.Contents(kInd), password, file.cipher()) ||
        file.Open(kDat.c_str()) != 0) {
        *why = "cannot read the data file";
        return false;
    }
    const int32_t size = static_cast<int32_t>(fs.Contents(kDat).size());
    std::map<int32_t, int> owner;
    const Bytes& index = fs.Contents(kInd);
    for (int i = 0; i < h.entryCount; ++i) {
        int32_t block = EntryOf(index, i).firstBlock;
        while (block != -1) {
            if (block < 0 || block + 4 + h.payloadSize > size) {
                *why = "entry " + std::to_string(i) + " leaves the file";
                return false;
            }
            if (!owner.emplace(block, i).second) {
                *why = "block " + std::to_string(block) + " is in the chains of entries " +
                       std::to_string(owner[block]) + " and " + std::to_string(i);
                return false;
            }
            int32_t next = -1;
            file.Read(block, &next, 4);
            block = next;
        }
    }
    return true;
}

}  // namespace arktest
