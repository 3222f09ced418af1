// Text helpers of the seed parser, over UTF-16 as entered.
#pragma once

#include <string_view>

#include "secure/Wipe.h"

namespace otp {

// Blanks a secret may be grouped with, and that may surround what is entered:
// space, tab, line breaks and the no-break space of pasted text.
bool IsBlank(char16_t c);
std::u16string_view TrimBlanks(std::u16string_view text);

char16_t AsciiLower(char16_t c);
bool EqualsNoCase(std::u16string_view text, std::u16string_view lowerAscii);

enum class Decoded { kOk, kBadEscape, kNotText };

// Decodes the %XX escapes of a link's part into `out` (replacing it). Runs
// of escapes are UTF-8; a '+' is a space when plusIsSpace (query values).
// kBadEscape: a '%' without two hex digits; kNotText: the escapes are not
// UTF-8, or the part holds an unpaired surrogate.
Decoded PercentDecode(std::u16string_view part, bool plusIsSpace, secure::SecretText& out);

// True when the text holds a control character (C0, DEL or C1).
bool HasControl(std::u16string_view text);

}  // namespace otp
