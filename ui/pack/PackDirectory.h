// Directory readers for skin packs and icon packs (format: PackFormat.md).
//
// Pure functions over bytes already read from a pack file: they do no I/O
// and allocate only the returned directory. A caller reads the first four
// bytes, asks the *DirectorySize function how many bytes the directory
// spans, reads that prefix (or the whole file) and parses it together with
// the file's total size, so that every entry is known to lie inside the
// file before anything is read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ui::pack {

// One picture inside a pack file.
struct PackEntry {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// One icon: its colour picture and its grey opacity picture.
struct IconEntry {
    PackEntry colour;
    PackEntry opacity;
};

enum class PackStatus {
    Ok,
    Truncated,         // the bytes or the file end inside the directory
    NoImages,          // skin count 0, or icon pair count below 2
    EntryOutsideFile,  // an entry reaches past the end of the file
};

// Reads the little-endian 32-bit value at `at`; the caller checks the bounds.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at);

// Bytes from the start of the file up to the end of the directory, for the
// count / pair count found in the first four bytes. 64-bit, so a hostile
// count cannot overflow it; compare it with the file size before reading.
std::uint64_t SkinDirectorySize(std::uint32_t count);
std::uint64_t IconDirectorySize(std::uint32_t pairCount);

// Parses a skin pack directory. `bytes` is a prefix of the file (at least
// the directory), `fileSize` the size of the whole file. On success
// `entries` holds count entries; on failure it is left empty.
PackStatus ReadSkinDirectory(std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                             std::vector<PackEntry>& entries);

// Parses an icon pack directory; on success `icons` holds pairCount / 2
// icons, on failure it is left empty.
PackStatus ReadIconDirectory(std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                             std::vector<IconEntry>& icons);

// The bytes of one entry inside a whole-file buffer; empty when the entry
// lies outside it.
std::span<const std::uint8_t> EntryBytes(std::span<const std::uint8_t> file, PackEntry entry);

}  // namespace ui::pack
