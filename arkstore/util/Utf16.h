// UTF-16 helpers: string length, bounded copies and UTF-8 file names.
#pragma once

#include <cstddef>
#include <string>

namespace ark {

size_t Utf16Length(const char16_t* text);

// UTF-8 form of a UTF-16 string; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* text);

// Longest path without extension that the engine accepts (a
// buffer of 256 units holds the path, the extension and the terminator).
inline constexpr size_t kMaxPathLength = 251;

// path + extension (".ind", ".tmp", ".dat") into out; false when path is null
// or longer than kMaxPathLength.
bool BuildPath(const char16_t* path, const char16_t* extension, std::u16string* out);

}  // namespace ark
