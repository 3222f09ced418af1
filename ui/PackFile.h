// Reading parts of the program's picture and pack files (device paths).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Types.h"

namespace ui {

// Reads `size` bytes at `offset` of the file into out; false when the file
// cannot be opened or ends early. `share` is the sharing mode to open with.
bool ReadFileRange(LPCTSTR path, std::uint64_t offset, std::uint32_t size,
                   std::vector<std::uint8_t>& out, DWORD share);
// The whole file; false when it cannot be read or exceeds `limit` bytes.
bool ReadWholeFile(LPCTSTR path, std::vector<std::uint8_t>& out, std::uint64_t limit);
// The file's size, or -1.
std::int64_t FileSizeOf(LPCTSTR path, DWORD share);

}  // namespace ui
