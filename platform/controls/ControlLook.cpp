/*
 * Drawing helpers shared by the controls: lengths scaled from 96 dpi to the screen's density, one
 * cached control font per density and weight, a filled rectangle and a one-pixel frame.
 */
#include "platform/controls/ControlLook.h"

#include <map>

#include "platform/gfx/DeviceContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Gdi.h"

namespace platform::look {

int Scale(int length) {
    // Integer division truncates: 15 at 192 dpi gives 30, at 131 dpi 1965 / 96 gives 20.
    return length * ScreenDpi() / 96;
}

HFONT ControlFont(bool bold) {
    // One font per density and weight, kept for the process (never freed,
    // so it outlives every static destructor that might still draw).
    static auto& fonts = *new std::map<std::pair<int, bool>, HFONT>;
    auto key = std::make_pair(ScreenDpi(), bold);
    auto it = fonts.find(key);
    if (it != fonts.end())
        return it->second;
    LOGFONT lf;
    // A negative height asks for that character height, Scale(12) pixels.
    lf.lfHeight = -Scale(12);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfQuality = CLEARTYPE_QUALITY;
    HFONT font = CreateFontIndirect(&lf);
    if (font)
        font->MarkStock();
    // A failed font is cached as null too, so it is not retried and LineHeight falls back to
    // Scale(15).
    fonts[key] = font;
    return font;
}

int LineHeight() {
    HFONT f = ControlFont();
    return f ? static_cast<Font*>(f)->Height() : Scale(15);
}

void FillColour(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void Frame(HDC dc, const RECT& r, COLORREF colour) {
    // The top and bottom strips span the full width and the sides the full height, so the frame
    // lies just inside r and each corner is painted twice.
    FillColour(dc, RECT{r.left, r.top, r.right, r.top + 1}, colour);
    FillColour(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
    FillColour(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
    FillColour(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

}  // namespace platform::look
