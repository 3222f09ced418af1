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
inline constexpr int32_t kMaxEntries = 32767;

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
    uint8_t reserved[56];
    uint32_t reserved2[3];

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
static_assert(offsetof(DatabaseHeader, reserved) == 0xAC);
static_assert(offsetof(DatabaseHeader, reserved2) == 0xE4);

inline DatabaseHeader DatabaseHeader::Fresh() {
    DatabaseHeader h{};
    h.version = 1;
    h.payloadSize = 252;
    return h;
}

}  // namespace ark
