#include "platform/gfx/StockObjects.h"

#include <algorithm>
#include <map>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DeviceContext.h"
#include "platform/gfx/DrawTools.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/GdiDefs.h"

namespace platform {
namespace {

// One calm palette for every control: white surfaces, black text, light
// grey bars and a blue accent.
constexpr COLORREF kSysColours[kSysColourCount] = {
    RGB(200, 208, 212),  // SCROLLBAR
    RGB(255, 255, 255),  // BACKGROUND
    RGB(0, 96, 192),     // ACTIVECAPTION
    RGB(128, 128, 128),  // INACTIVECAPTION
    RGB(240, 240, 240),  // MENU
    RGB(255, 255, 255),  // WINDOW
    RGB(0, 0, 0),        // WINDOWFRAME
    RGB(0, 0, 0),        // MENUTEXT
    RGB(0, 0, 0),        // WINDOWTEXT
    RGB(255, 255, 255),  // CAPTIONTEXT
    RGB(200, 200, 200),  // ACTIVEBORDER
    RGB(200, 200, 200),  // INACTIVEBORDER
    RGB(128, 128, 128),  // APPWORKSPACE
    RGB(0, 96, 192),     // HIGHLIGHT
    RGB(255, 255, 255),  // HIGHLIGHTTEXT
    RGB(240, 240, 240),  // BTNFACE
    RGB(160, 160, 160),  // BTNSHADOW
    RGB(128, 128, 128),  // GRAYTEXT
    RGB(0, 0, 0),        // BTNTEXT
    RGB(224, 224, 224),  // INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // BTNHIGHLIGHT
    RGB(64, 64, 64),     // 3DDKSHADOW
    RGB(227, 227, 227),  // 3DLIGHT
    RGB(0, 0, 0),        // INFOTEXT
    RGB(255, 255, 225),  // INFOBK
    RGB(255, 255, 255),  // STATIC
    RGB(0, 0, 0),        // STATICTEXT
};

template <typename T>
T* MakeStock(T* object) {
    object->MarkStock();
    object->AddSelection();  // never reaches zero, so never destroyed
    return object;
}

}  // namespace

Bitmap* StockBitmap() {
    static Bitmap* bitmap = MakeStock(Bitmap::Create(1, 1, 16).release());
    return bitmap;
}

Brush* StockBrush(int which) {
    static Brush* brushes[6] = {
        MakeStock(new Brush(RGB(255, 255, 255), false)),
        MakeStock(new Brush(RGB(192, 192, 192), false)),
        MakeStock(new Brush(RGB(128, 128, 128), false)),
        MakeStock(new Brush(RGB(64, 64, 64), false)),
        MakeStock(new Brush(RGB(0, 0, 0), false)),
        MakeStock(new Brush(0, true)),
    };
    return which >= WHITE_BRUSH && which <= NULL_BRUSH ? brushes[which] : nullptr;
}

Pen* StockPen(int which) {
    static Pen* pens[3] = {
        MakeStock(new Pen(PS_SOLID, 1, RGB(255, 255, 255))),
        MakeStock(new Pen(PS_SOLID, 1, RGB(0, 0, 0))),
        MakeStock(new Pen(PS_NULL, 1, 0)),
    };
    return which >= WHITE_PEN && which <= NULL_PEN ? pens[which - WHITE_PEN] : nullptr;
}

// The system font is 12 pixels on a 96-dpi screen and grows with the
// screen's density, so default text stays legible on dense screens. One
// stock font per density; stock objects are never deleted.
Font* StockFont() {
    // Never destroyed either, so the fonts stay reachable to the very end.
    static auto& fonts = *new std::map<int, Font*>;
    const int dpi = ScreenDpi();
    auto found = fonts.find(dpi);
    if (found != fonts.end())
        return found->second;
    LOGFONT lf;
    lf.lfHeight = -std::max(12, 12 * dpi / 96);
    lf.lfWeight = FW_NORMAL;
    Font* f = Font::Create(lf).release();
    Font* stock = f ? MakeStock(f) : nullptr;
    fonts.emplace(dpi, stock);
    return stock;
}

GdiObject* StockObject(int which) {
    if (which >= WHITE_BRUSH && which <= NULL_BRUSH)
        return StockBrush(which);
    if (which >= WHITE_PEN && which <= NULL_PEN)
        return StockPen(which);
    if (which == SYSTEM_FONT)
        return StockFont();
    return nullptr;
}

COLORREF SysColour(int index) {
    return index >= 0 && index < kSysColourCount ? kSysColours[index] : 0;
}

Brush* SysColourBrush(int index) {
    static Brush* brushes[kSysColourCount] = {};
    if (index < 0 || index >= kSysColourCount)
        return nullptr;
    if (!brushes[index])
        brushes[index] = MakeStock(new Brush(kSysColours[index], false));
    return brushes[index];
}

}  // namespace platform
