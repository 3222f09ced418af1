/*
 * Checks and parses the directory at the head of a pack file: a little-endian count followed by
 * fixed-size records of offset and size. The size functions tell the caller how much of the file
 * to read, and CheckDirectory confirms those bytes are present. The readers then test every record
 * against the file size and hand over the result only when all of them pass.
 */
#include "ui/pack/PackDirectory.h"

namespace ui::pack {

namespace {

constexpr std::uint64_t kCountBytes = 4;
constexpr std::uint64_t kSkinRecordBytes = 8;
constexpr std::uint64_t kIconRecordBytes = 16;

// Summing in 64 bits keeps the sum from wrapping past the test: offset 4294967295 with size 2
// gives 4294967297, not 1.
bool InsideFile(PackEntry entry, std::uint64_t fileSize) {
    return std::uint64_t{entry.offset} + entry.size <= fileSize;
}

// A record holds the offset in its first four bytes and the size in the next four.
PackEntry EntryAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return PackEntry{ReadU32(bytes, at), ReadU32(bytes, at + 4)};
}

// Common checks before the records are read: the count field and the whole
// directory must be present both in the bytes given and in the file.
PackStatus CheckDirectory(std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                          std::uint64_t directorySize) {
    if (directorySize > fileSize || directorySize > bytes.size()) {
        return PackStatus::Truncated;
    }
    return PackStatus::Ok;
}

}  // namespace

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

std::uint64_t SkinDirectorySize(std::uint32_t count) {
    // A count of 3 spans 4 + 8 × 3 = 28 bytes.
    return kCountBytes + kSkinRecordBytes * count;
}

std::uint64_t IconDirectorySize(std::uint32_t pairCount) {
    // An odd pair count drops its last half: 5 gives 2 icons and 4 + 16 × 2 = 36 bytes.
    return kCountBytes + kIconRecordBytes * (pairCount / 2);
}

PackStatus ReadSkinDirectory(std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                             std::vector<PackEntry>& entries) {
    entries.clear();
    // The count itself must be readable before the directory size can be known.
    if (bytes.size() < kCountBytes || fileSize < kCountBytes) {
        return PackStatus::Truncated;
    }
    const std::uint32_t count = ReadU32(bytes, 0);
    if (count == 0) {
        return PackStatus::NoImages;
    }
    if (PackStatus s = CheckDirectory(bytes, fileSize, SkinDirectorySize(count));
        s != PackStatus::Ok) {
        return s;
    }
    // Records go to a local list and are moved out only after all of them pass, so any failure
    // leaves `entries` empty as cleared above.
    std::vector<PackEntry> parsed(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        parsed[i] = EntryAt(bytes, kCountBytes + kSkinRecordBytes * i);
        if (!InsideFile(parsed[i], fileSize)) {
            return PackStatus::EntryOutsideFile;
        }
    }
    entries = std::move(parsed);
    return PackStatus::Ok;
}

PackStatus ReadIconDirectory(std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                             std::vector<IconEntry>& icons) {
    icons.clear();
    if (bytes.size() < kCountBytes || fileSize < kCountBytes) {
        return PackStatus::Truncated;
    }
    const std::uint32_t pairs = ReadU32(bytes, 0);
    const std::uint32_t count = pairs / 2;
    if (count < 1) {
        return PackStatus::NoImages;
    }
    if (PackStatus s = CheckDirectory(bytes, fileSize, IconDirectorySize(pairs));
        s != PackStatus::Ok) {
        return s;
    }
    std::vector<IconEntry> parsed(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t at = kCountBytes + kIconRecordBytes * k;
        parsed[k].colour = EntryAt(bytes, at);
        // Each icon record is two entries: colour in its first eight bytes and opacity in the next
        // eight.
        parsed[k].opacity = EntryAt(bytes, at + 8);
        if (!InsideFile(parsed[k].colour, fileSize) || !InsideFile(parsed[k].opacity, fileSize)) {
            return PackStatus::EntryOutsideFile;
        }
    }
    icons = std::move(parsed);
    return PackStatus::Ok;
}

std::span<const std::uint8_t> EntryBytes(std::span<const std::uint8_t> file, PackEntry entry) {
    // The same 64-bit test as InsideFile, here against the buffer's length.
    if (std::uint64_t{entry.offset} + entry.size > file.size()) {
        return {};
    }
    return file.subspan(entry.offset, entry.size);
}

}  // namespace ui::pack
