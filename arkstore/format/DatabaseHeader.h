// The 240-byte header of the index and journal files (byte layout
// in arkstore/FORMAT.md). The struct's memory layout is the file layout on a
// little-endian machine, which the static_asserts below pin down.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace ark {

static_assert(std::endian::native == std::endian::little,
              "the engine stores its structs as little-endian bytes");

inline constexpr int kNameUnits = 32;    // 31 characters and the terminator
inline constexpr int kKeyBlobSize = 72;  // data key (56) + check value (16)
inline constexpr uint16_t kFlagJournalComplete = 1 << 0;
inline constexpr uint16_t kFlagHasKeyBlob = 1 << 1;
// The integrity code and the journal checksum are taken over hashes of
// groups of entries (see FORMAT.md), so that a save rehashes only the groups
// it changed.
inline constexpr uint16_t kFlagGroupedCodes = 1 << 2;
// Format 3 (see FORMAT.md): pages headed by a nonce, records followed by
// their tags, the integrity code over the tags, the save counter, UTC.
inline constexpr uint16_t kFlagFormat3 = 1 << 3;
inline constexpr int32_t kMaxEntries = 32767;
inline constexpr int kSaltSize = 16;
inline constexpr uint16_t kKeyFlagSwitchPending = 1 << 0;

struct DatabaseHeader {
    char16_t name[kNameUnits];
    uint32_t idBase;
    uint32_t typeId;
    uint16_t version;
    uint16_t reservedWord;
    uint16_t flags;
    uint16_t userWord;
    uint32_t created;
    uint32_t modified;
    uint32_t reservedLong;
    int16_t entryCount;
    int16_t payloadSize;
    uint32_t lastId;
    uint8_t keyBlob[kKeyBlobSize];
    // The key scheme (all zero in databases of the first scheme).
    uint8_t schemeMarker[2];     // "AK" when the fields below are in use
    uint16_t keyScheme;          // 2: one Argon2id stretch of the password
    uint8_t salt[kSaltSize];     // random, the database's own
    uint32_t stretchPasses;      // Argon2id passes
    uint32_t stretchMemoryKiB;   // Argon2id memory
    uint8_t stretchLanes;        // 1
    uint8_t stretchAlgorithm;    // 2: Argon2id version 1.3
    uint16_t keyFlags;           // bit 0: a switch of files is pending
    uint8_t keyChecksum[8];      // over the key scheme fields and the key blob
    uint8_t integrity[16];       // keyed code over header, entries, records
    uint8_t journalChecksum[8];  // in journal copies only: over the copy
    uint32_t saveCounter;        // format 3: +1 at every committed save; else zero

    // A fresh header: all zero except version 1 and payload size 252.
    static DatabaseHeader Fresh();
};

inline constexpr int32_t kHeaderSize = 240;
inline constexpr int32_t kFlagsOffset = 0x4C;

static_assert(sizeof(DatabaseHeader) == kHeaderSize);
static_assert(offsetof(DatabaseHeader, idBase) == 0x40);
static_assert(offsetof(DatabaseHeader, typeId) == 0x44);
static_assert(offsetof(DatabaseHeader, version) == 0x48);
static_assert(offsetof(DatabaseHeader, reservedWord) == 0x4A);
static_assert(offsetof(DatabaseHeader, flags) == kFlagsOffset);
static_assert(offsetof(DatabaseHeader, userWord) == 0x4E);
static_assert(offsetof(DatabaseHeader, created) == 0x50);
static_assert(offsetof(DatabaseHeader, modified) == 0x54);
static_assert(offsetof(DatabaseHeader, reservedLong) == 0x58);
static_assert(offsetof(DatabaseHeader, entryCount) == 0x5C);
static_assert(offsetof(DatabaseHeader, payloadSize) == 0x5E);
static_assert(offsetof(DatabaseHeader, lastId) == 0x60);
static_assert(offsetof(DatabaseHeader, keyBlob) == 0x64);
static_assert(offsetof(DatabaseHeader, schemeMarker) == 0xAC);
static_assert(offsetof(DatabaseHeader, keyScheme) == 0xAE);
static_assert(offsetof(DatabaseHeader, salt) == 0xB0);
static_assert(offsetof(DatabaseHeader, stretchPasses) == 0xC0);
static_assert(offsetof(DatabaseHeader, stretchMemoryKiB) == 0xC4);
static_assert(offsetof(DatabaseHeader, stretchLanes) == 0xC8);
static_assert(offsetof(DatabaseHeader, stretchAlgorithm) == 0xC9);
static_assert(offsetof(DatabaseHeader, keyFlags) == 0xCA);
static_assert(offsetof(DatabaseHeader, keyChecksum) == 0xCC);
static_assert(offsetof(DatabaseHeader, integrity) == 0xD4);
static_assert(offsetof(DatabaseHeader, journalChecksum) == 0xE4);
static_assert(offsetof(DatabaseHeader, saveCounter) == 0xEC);

inline DatabaseHeader DatabaseHeader::Fresh() {
    DatabaseHeader h{};
    h.version = 1;
    h.payloadSize = 252;
    return h;
}

}  // namespace ark
