// Fonts, measuring and text drawing calls of Gdi.h.
#include <algorithm>
#include <memory>

#include "platform/gfx/Font.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/PixelOps.h"
#include "platform/gfx/TextLayout.h"
#include "platform/gfx/Utf.h"

using platform::Bitmap;
using platform::DeviceContext;
using platform::Font;

namespace {

bool Live(HDC dc) {
    return DeviceContext::IsLive(dc);
}

// A negative count means the text ends at its terminator. Null text gives an empty view whatever
// the count.
std::u16string_view View(LPCTSTR text, int count) {
    if (!text)
        return {};
    if (count < 0)
        return std::u16string_view(text);
    return std::u16string_view(text, static_cast<size_t>(count));
}

// Draws one run of text with its cell's top-left at logical (x, y), inside
// the device rectangle `limit` (and the clip region).
void DrawRun(DeviceContext& dc, Font& font, int x, int y, std::u16string_view text, long underline,
             const RECT& limit) {
    // Collects the clip pieces of limit once, then places each glyph's coverage rows against the
    // baseline (origin plus ascent). Only pixels inside a piece are blended.
    Bitmap& b = *dc.Target();
    const COLORREF colour = dc.textColour;
    const POINT origin = dc.ToDevice(x, y);
    const int baseline = origin.y + font.Ascent();
    std::vector<RECT> parts;
    platform::ForEachClipped(dc, limit, [&](const RECT& p) { parts.push_back(p); });
    // When limit is fully clipped out, nothing is drawn.
    if (parts.empty())
        return;
    auto inside = [&](int px, int py) {
        for (const RECT& p : parts)
            if (px >= p.left && px < p.right && py >= p.top && py < p.bottom)
                return true;
        return false;
    };
    int pen = origin.x;
    // The underline sits half the descent below the baseline, and at least one pixel. It is em/14
    // rows thick, at least one: an em of 28 gives 2 rows.
    const int underlineY = baseline + std::max(1, font.Descent() / 2);
    const int thickness = std::max(1, font.EmPixels() / 14);
    for (size_t i = 0; i < text.size();) {
        int units = 1;
        // units is the number of UTF-16 units read, 2 for a surrogate pair. So i and the underline
        // index count units.
        const char32_t cp = platform::CodePointAt(text, i, &units);
        const platform::Glyph& g = font.GlyphFor(cp);
        for (int gy = 0; gy < g.height; ++gy) {
            const int py = baseline - g.top + gy;
            for (int gx = 0; gx < g.width; ++gx) {
                // Coverage is stored row by row, width values per row. A value of 0 means no ink
                // and is skipped.
                const int a = g.coverage[static_cast<size_t>(gy) * g.width + gx];
                const int px = pen + g.left + gx;
                if (a && inside(px, py))
                    platform::BlendPixel(b, px, py, colour, a);
            }
        }
        // Underlines every glyph of an underlined font, otherwise only the glyph at the mnemonic
        // offset.
        const bool lineUnder = font.Underline() || static_cast<long>(i) == underline;
        if (lineUnder)
            for (int t = 0; t < thickness; ++t)
                for (int px = pen; px < pen + g.advance; ++px)
                    if (inside(px, underlineY + t))
                        b.SetPixel(px, underlineY + t, colour);
        pen += g.advance;
        i += units;
    }
}

// `logical` is the part drawn, `whole` the text as laid out, both logical;
// `limit` the device rectangle the call clipped to, if any.
void Remember(DeviceContext& dc, std::u16string text, const RECT& logical, const RECT& whole,
              const RECT* limit) {
    // Records a text mark only when part of the drawn text is visible within the clip bounds, the
    // bitmap and any call limit. The mark stores the drawn part, the whole layout and that
    // visibility box, all in device space.
    RECT device = dc.ToDevice(logical);
    const Bitmap& target = *dc.Target();
    RECT box =
        platform::RectIntersection(dc.Clip().Bounds(), RECT{0, 0, target.Width(), target.Height()});
    if (limit)
        box = platform::RectIntersection(box, *limit);
    const RECT visible = platform::RectIntersection(device, box);
    if (platform::RectIsEmpty(visible) || text.empty())
        return;
    dc.Target()->AddTextMark({std::move(text), device, dc.ToDevice(whole), box});
}

Font* FontOf(HDC dc) {
    return dc->SelectedFont();
}

}  // namespace

HFONT CreateFontIndirect(const LOGFONT* description) {
    if (!description)
        return nullptr;
    return Font::Create(*description).release();
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* out) {
    // The Live check comes first, since FontOf dereferences the context.
    if (!Live(dc) || !out || !FontOf(dc))
        return FALSE;
    *out = FontOf(dc)->Metrics();
    return TRUE;
}

BOOL GetTextExtentExPoint(HDC dc, LPCTSTR text, int count, int maxExtent, int* fit, int* dx,
                          SIZE* size) {
    // Null text is allowed only with a count of 0.
    if (!Live(dc) || !FontOf(dc) || (!text && count != 0))
        return FALSE;
    const std::u16string_view s = View(text, count);
    const std::vector<int> adv = FontOf(dc)->Advances(s);
    int total = 0, fitted = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        total += adv[i];
        // dx[i] gets the running total of advances up to and including unit i.
        if (dx)
            dx[i] = total;
        // fitted only grows while every prefix fits. Advances 5,5,5 with maxExtent 12 give totals
        // 5,10,15 and a fit of 2.
        if (total <= maxExtent && fitted == static_cast<int>(i))
            fitted = static_cast<int>(i) + 1;
    }
    if (fit)
        *fit = fitted;
    if (size)
        *size = SIZE{total, FontOf(dc)->Height()};
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC dc, LPCTSTR text, int count, SIZE* size) {
    // Passes a maxExtent of 0 and no fit or dx, so only size is filled.
    return GetTextExtentExPoint(dc, text, count, 0, nullptr, nullptr, size);
}

int DrawText(HDC dc, LPCTSTR text, int count, RECT* r, UINT format) {
    if (!Live(dc) || !r || !FontOf(dc))
        return 0;
    Font& font = *FontOf(dc);
    const platform::PreparedText prepared = platform::PrepareText(View(text, count), format);
    const std::vector<int> adv = font.Advances(prepared.display);
    const int width = r->right - r->left;
    const std::vector<platform::TextLine> lines =
        platform::LayoutLines(prepared.display, adv, format, width);
    const int lineHeight = font.Height();
    const int height = lineHeight * static_cast<int>(lines.size());
    // Only measures. The right edge is set to the widest line and the bottom to lines times
    // height, so 3 lines of 16 give top+48, and nothing is drawn.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const auto& l : lines)
            widest = std::max(widest, l.width);
        r->right = r->left + widest;
        r->bottom = r->top + height;
        return height;
    }
    int y = r->top;
    // Vertical centring and bottom alignment apply only to single-line text. With a height of 40
    // and text of 16, centring gives top+12.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = r->top + (r->bottom - r->top - height) / 2;
        else if (format & DT_BOTTOM)
            y = r->bottom - height;
    }
    // DT_NOCLIP swaps the rectangle for a limit spanning the whole 16-bit range.
    const RECT limit = (format & DT_NOCLIP) ? RECT{-32768, -32768, 32767, 32767} : dc->ToDevice(*r);
    // drawn starts inside out (left at r.right, right at r.left), so the min and max below shrink
    // it to the span of the lines actually drawn.
    RECT drawn{r->right, y, r->left, y + height};
    std::u16string recorded;
    for (const auto& line : lines) {
        int x = r->left;
        if (format & DT_CENTER)
            x = r->left + (width - line.width) / 2;
        else if (format & DT_RIGHT)
            x = r->right - line.width;
        const std::u16string_view part =
            std::u16string_view(prepared.display).substr(line.start, line.length);
        // Rebases the mnemonic index onto this line, or -1 when the mnemonic lies in another line.
        const long underline =
            prepared.underline >= static_cast<long>(line.start) &&
                    prepared.underline < static_cast<long>(line.start + line.length)
                ? prepared.underline - static_cast<long>(line.start)
                : -1;
        // In OPAQUE mode each line's cell is first filled with the background colour, clipped to
        // limit. Text marks are kept.
        if (dc->bkMode == OPAQUE) {
            const RECT cell = dc->ToDevice(RECT{x, y, x + line.width, y + lineHeight});
            const RECT box = platform::RectIntersection(cell, limit);
            Bitmap& b = *dc->Target();
            const DWORD raw = b.ToRaw(dc->bkColour);
            platform::ForEachClipped(*dc, box,
                                     [&](const RECT& p) { platform::FillRaw(b, p, raw); });
        }
        DrawRun(*dc, font, x, y, part, underline, limit);
        drawn.left = std::min<LONG>(drawn.left, x);
        drawn.right = std::max<LONG>(drawn.right, x + line.width);
        // The recorded text joins the lines with single spaces.
        if (!recorded.empty())
            recorded += u' ';
        recorded += part;
        y += lineHeight;
    }
    const RECT whole = drawn;
    // Unless DT_NOCLIP is set, the recorded part is cut to the rectangle. whole keeps the full
    // layout.
    if (!(format & DT_NOCLIP))
        drawn = platform::RectIntersection(drawn, *r);
    Remember(*dc, std::move(recorded), drawn, whole, (format & DT_NOCLIP) ? nullptr : &limit);
    // Returns the text height even when nothing was visible.
    return height;
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* r, LPCTSTR text, UINT count,
                const int*) {
    if (!Live(dc) || !FontOf(dc))
        return FALSE;
    Font& font = *FontOf(dc);
    // Null text is treated as a count of 0.
    const std::u16string_view s = View(text, text ? static_cast<int>(count) : 0);
    Bitmap& b = *dc->Target();
    // ETO_OPAQUE fills the rectangle and forgets the text marks there, even when there is no text.
    // Without a rectangle there is no fill.
    if (r && (options & ETO_OPAQUE)) {
        const DWORD raw = b.ToRaw(dc->bkColour);
        platform::ForEachClipped(*dc, dc->ToDevice(*r), [&](const RECT& p) {
            platform::FillRaw(b, p, raw);
            b.ForgetTextsIn(p);
        });
    }
    // With empty text, only the opaque fill happens and no mark is recorded.
    if (s.empty())
        return TRUE;
    int width = 0;
    for (int a : font.Advances(s))
        width += a;
    // The cell spans the summed advances across and one font height down from (x, y).
    const RECT cell{x, y, x + width, y + font.Height()};
    const RECT limit =
        (r && (options & ETO_CLIPPED)) ? dc->ToDevice(*r) : RECT{-32768, -32768, 32767, 32767};
    // In OPAQUE background mode, the cell is filled only when ETO_OPAQUE has not already painted.
    if (dc->bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
        const DWORD raw = b.ToRaw(dc->bkColour);
        platform::ForEachClipped(*dc, platform::RectIntersection(dc->ToDevice(cell), limit),
                                 [&](const RECT& p) { platform::FillRaw(b, p, raw); });
    }
    DrawRun(*dc, font, x, y, s, -1, limit);
    // Passes -1 so no mnemonic is underlined. The limit is recorded only when the call clipped.
    Remember(*dc, std::u16string(s), cell, cell, (r && (options & ETO_CLIPPED)) ? &limit : nullptr);
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCTSTR text, int count) {
    // A negative count is refused here, unlike in DrawText, where it means the text ends at its
    // terminator.
    if (count < 0)
        return FALSE;
    return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}
