// UTF-16 helpers for the text code of the layer.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
// The code point starting at text[i] and how many units it takes (1 or 2).
// An unpaired surrogate reads as U+FFFD.
char32_t CodePointAt(std::u16string_view text, size_t i, int* units);

}  // namespace platform
