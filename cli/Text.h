// UTF-8 and UTF-16 for the command line's files and messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// Strict decoding: false (and the offset of the first bad byte in `bad`)
// for bytes that are not UTF-8, overlong forms and encoded surrogates.
bool DecodeUtf8(std::string_view in, std::u16string& out, size_t* bad = nullptr);
// Unpaired surrogates become U+FFFD (for display; the JSON writer escapes them instead).
std::string EncodeUtf8(std::u16string_view in);

// The longest prefix of `text` of at most `units` units that does not end
// inside a surrogate pair.
size_t CutPoint(std::u16string_view text, size_t units);

}  // namespace cli
