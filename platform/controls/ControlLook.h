// The one look of the platform's controls: colours, font and lengths, so
// menus, the soft-key bar, edits and message boxes match everywhere.
#pragma once

#include "platform/Types.h"

namespace platform::look {

constexpr COLORREF kSurface = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kGreyText = RGB(150, 150, 150);
constexpr COLORREF kFrame = RGB(128, 128, 128);
constexpr COLORREF kAccent = RGB(0, 96, 192);  // selection, highlighted items
constexpr COLORREF kAccentText = RGB(255, 255, 255);
constexpr COLORREF kBar = RGB(40, 48, 64);  // the soft-key bar
constexpr COLORREF kBarText = RGB(255, 255, 255);
constexpr COLORREF kBarGreyText = RGB(130, 138, 150);

// Lengths designed for the 240-pixel class, scaled to the screen's density.
int Scale(int length);
// The controls' font (caller must not delete it); bold for captions.
HFONT ControlFont(bool bold = false);
// Height of one text line of ControlFont.
int LineHeight();

// Fills `r` with `colour` on `dc`.
void FillColour(HDC dc, const RECT& r, COLORREF colour);
// A one-pixel frame just inside `r`.
void Frame(HDC dc, const RECT& r, COLORREF colour);

}  // namespace platform::look
