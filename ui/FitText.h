// Fitting a text into a width by cutting it and appending "...".
//
// Both measure with the font selected in `dc`. Nothing wraps: callers draw
// the result on one line. A cut never splits a surrogate pair.
#pragma once

#include <string>

#include "platform/Types.h"

// The text itself when it fits right - left; otherwise as many leading
// characters as fit in (width - width of "...") followed by "...", which
// is "..." alone when the width is smaller than the dots. A null text
// gives an empty result.
std::u16string FitText(LPCTSTR text, HDC dc, const RECT& rect);

// FitText for a text on one line. For a text with a line break: the
// first line followed by "..." when that fits; otherwise that string cut
// as FitText cuts it (so a cut among its dots leaves more than three).
std::u16string FitFirstLine(LPCTSTR text, HDC dc, const RECT& rect);
