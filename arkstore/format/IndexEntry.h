// One 24-byte index entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arkstore/format/DatabaseHeader.h"

namespace ark {

inline constexpr uint16_t kEntryDeleted = 1 << 0;  // deleted record or free-chain holder
inline constexpr uint16_t kEntryLive = 2;          // the flags AddRecord sets

struct IndexEntry {
    int32_t firstBlock;  // data-file offset of the chain, -1 for none
    int32_t length;
    uint16_t flags;
    uint16_t kind;
    uint32_t id;  // 0 for a free-chain holder
    uint32_t parent;
    uint32_t time;

    bool IsDeleted() const { return (flags & kEntryDeleted) != 0; }
    bool IsLive() const { return !IsDeleted(); }
};

inline constexpr int32_t kEntrySize = 24;
static_assert(sizeof(IndexEntry) == kEntrySize);
static_assert(offsetof(IndexEntry, length) == 4);
static_assert(offsetof(IndexEntry, flags) == 8);
static_assert(offsetof(IndexEntry, kind) == 10);
static_assert(offsetof(IndexEntry, id) == 12);
static_assert(offsetof(IndexEntry, parent) == 16);
static_assert(offsetof(IndexEntry, time) == 20);

inline int32_t EntryOffset(int32_t index) {
    return kHeaderSize + kEntrySize * index;
}

}  // namespace ark
