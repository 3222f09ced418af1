// Conversions between COLORREF (0x00BBGGRR) and the stored pixel formats.
//
// 16-bit pixels are 5-6-5 (red in the top five bits, masks 0xF800, 0x07E0,
// 0x001F). Widening a 5- or 6-bit channel repeats its top bits, so white
// stays white and narrowing again gives back the same pixel.
#pragma once

#include "platform/Types.h"

namespace platform {

constexpr DWORD kRedMask565 = 0xF800;
constexpr DWORD kGreenMask565 = 0x07E0;
constexpr DWORD kBlueMask565 = 0x001F;

constexpr WORD ColourTo565(COLORREF c) {
    return static_cast<WORD>(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) |
                             (GetBValue(c) >> 3));
}

constexpr COLORREF ColourFrom565(WORD p) {
    const unsigned r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
    return RGB(static_cast<BYTE>((r << 3) | (r >> 2)), static_cast<BYTE>((g << 2) | (g >> 4)),
               static_cast<BYTE>((b << 3) | (b >> 2)));
}

// 8-bit pixels are grey levels: opacity planes and grey pictures.
constexpr BYTE ColourToGrey(COLORREF c) {
    return static_cast<BYTE>((GetRValue(c) + 2 * GetGValue(c) + GetBValue(c)) / 4);
}

constexpr COLORREF ColourFromGrey(BYTE v) {
    return RGB(v, v, v);
}

}  // namespace platform
