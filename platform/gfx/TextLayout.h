// Line layout for DrawText: prefix characters, line breaks and word
// wrapping, computed from per-character advances only (no drawing), so the
// same layout serves measuring (DT_CALCRECT) and drawing.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

namespace platform {

struct TextLine {
    size_t start = 0;   // first unit in the display text
    size_t length = 0;  // units drawn on this line (trailing blanks excluded)
    int width = 0;      // pixels
};

struct PreparedText {
    std::u16string display;  // the text as drawn (prefix marks removed)
    long underline = -1;     // unit to underline after "&x", or -1
};

// Removes "&" prefix marks unless DT_NOPREFIX is set ("&&" draws one "&").
// In single-line mode, line breaks are drawn as nothing.
PreparedText PrepareText(std::u16string_view text, UINT format);

// Lays out `display` with `advances` (one per unit) into lines no wider
// than `width` when DT_WORDBREAK is set. Lines break after CR, LF or CR LF
// unless DT_SINGLELINE; words break after blanks and hyphens; a word wider
// than the line is broken between characters.
std::vector<TextLine> LayoutLines(std::u16string_view display, const std::vector<int>& advances,
                                  UINT format, int width);

}  // namespace platform
