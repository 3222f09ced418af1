// Pixels, fills, pattern operations and lines of Gdi.h.
#include <cstdlib>
#include <utility>

#include "platform/gfx/DrawTools.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/PixelOps.h"

using platform::Bitmap;
using platform::DeviceContext;
using platform::GdiKind;
using platform::GdiObject;

namespace {

bool Live(HDC dc) {
    return DeviceContext::IsLive(dc);
}

// Fills `logical` with a brush colour through the clip (PATCOPY).
void FillWith(DeviceContext& dc, const RECT& logical, COLORREF colour) {
    // Converts the colour to raw once and maps the rectangle to device space. It then fills each
    // clip piece and drops any recorded text marks under that piece, because the text there has
    // been painted over.
    Bitmap& b = *dc.Target();
    const DWORD raw = b.ToRaw(colour);
    const RECT device = dc.ToDevice(logical);
    platform::ForEachClipped(dc, device, [&](const RECT& part) {
        platform::FillRaw(b, part, raw);
        b.ForgetTextsIn(part);
    });
}

void PlotPen(DeviceContext& dc, int x, int y, const platform::Pen& pen) {
    Bitmap& b = *dc.Target();
    const int w = pen.Width();
    // Plots a w-by-w square around the point, leaning up-left for even widths. With w=3 it covers
    // x-1..x+1; with w=4 it covers x-1..x+2.
    const RECT dot = dc.ToDevice(
        RECT{x - (w - 1) / 2, y - (w - 1) / 2, x - (w - 1) / 2 + w, y - (w - 1) / 2 + w});
    const DWORD raw = b.ToRaw(pen.Colour());
    platform::ForEachClipped(dc, dot, [&](const RECT& part) { platform::FillRaw(b, part, raw); });
}

// Bresenham from (x0, y0) up to but not including (x1, y1), as line drawing does.
void DrawLine(DeviceContext& dc, int x0, int y0, int x1, int y1) {
    const platform::Pen* pen = dc.SelectedPen();
    // With no pen, or a null pen, nothing is drawn.
    if (!pen || pen->IsNull())
        return;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int step = 0;
    // The loop stops as soon as it reaches the end point, before plotting it. So the end pixel is
    // never drawn, and a zero-length line draws nothing.
    while (x0 != x1 || y0 != y1) {
        // Dashes: 6 pixels on, 3 off.
        if (pen->Style() != PS_DASH || step % 9 < 6)
            PlotPen(dc, x0, y0, *pen);
        ++step;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

}  // namespace

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    if (!Live(dc))
        return CLR_INVALID;
    const POINT p = dc->ToDevice(x, y);
    Bitmap& b = *dc->Target();
    // The pixel is written only if it lies inside both the bitmap and the clip. Otherwise the call
    // returns CLR_INVALID.
    if (!b.Contains(p.x, p.y) || !dc->Clip().Contains(p.x, p.y))
        return CLR_INVALID;
    b.SetPixel(p.x, p.y, colour);
    // On a 5-6-5 target, a red of 0x13 is stored as 2 and read back as 0x10.
    return b.GetPixel(p.x, p.y);  // the colour actually stored
}

COLORREF GetPixel(HDC dc, int x, int y) {
    if (!Live(dc))
        return CLR_INVALID;
    const POINT p = dc->ToDevice(x, y);
    if (!dc->Clip().Contains(p.x, p.y))
        return CLR_INVALID;
    return dc->Target()->GetPixel(p.x, p.y);
}

int FillRect(HDC dc, const RECT* r, HBRUSH brush) {
    if (!Live(dc) || !r)
        return 0;
    // Small integers name a system colour plus one, as the platform allows.
    const auto value = reinterpret_cast<uintptr_t>(brush);
    // A value from 1 to kSysColourCount is treated as a colour index plus one. For example, value
    // 6 fills with GetSysColor(5).
    if (value > 0 && value <= static_cast<uintptr_t>(kSysColourCount)) {
        FillWith(*dc, *r, GetSysColor(static_cast<int>(value) - 1));
        return 1;
    }
    if (!GdiObject::IsLive(brush, GdiKind::Brush))
        return 0;
    auto* b = static_cast<platform::Brush*>(brush);
    // A live null brush still returns 1 but paints nothing.
    if (!b->IsNull())
        FillWith(*dc, *r, b->Colour());
    return 1;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    if (!Live(dc))
        return FALSE;
    RECT logical{x, y, x + width, y + height};
    // Negative extents are normalised: x=10 with width -4 becomes left 6, right 10.
    if (width < 0)
        std::swap(logical.left, logical.right);
    if (height < 0)
        std::swap(logical.top, logical.bottom);
    Bitmap& b = *dc->Target();
    // The device rectangle is used by the XOR cases. FillWith converts on its own.
    const RECT device = dc->ToDevice(logical);
    const platform::Brush* brush = dc->SelectedBrush();
    switch (rop) {
        case PATCOPY:
            if (brush && !brush->IsNull())
                FillWith(*dc, logical, brush->Colour());
            return TRUE;
        case BLACKNESS:
            FillWith(*dc, logical, RGB(0, 0, 0));
            return TRUE;
        case WHITENESS:
            FillWith(*dc, logical, RGB(255, 255, 255));
            return TRUE;
        case DSTINVERT:
            // Flips every stored bit. Unlike the fills, it keeps the text marks.
            platform::ForEachClipped(
                *dc, device, [&](const RECT& p) { platform::XorRaw(b, p, platform::RawMask(b)); });
            return TRUE;
        case PATINVERT:
            // With a missing or null brush, PATINVERT changes nothing and still returns TRUE.
            if (brush && !brush->IsNull()) {
                const DWORD raw = b.ToRaw(brush->Colour());
                platform::ForEachClipped(*dc, device,
                                         [&](const RECT& p) { platform::XorRaw(b, p, raw); });
            }
            return TRUE;
        default:
            // Unknown raster operations draw nothing and return FALSE.
            return FALSE;
    }
}

BOOL InvertRect(HDC dc, const RECT* r) {
    if (!r)
        return FALSE;
    // The extents come from the rectangle. If they are negative, PatBlt swaps the edges.
    return PatBlt(dc, r->left, r->top, r->right - r->left, r->bottom - r->top, DSTINVERT);
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    if (!Live(dc))
        return FALSE;
    const platform::Brush* brush = dc->SelectedBrush();
    const platform::Pen* pen = dc->SelectedPen();
    const bool outline = pen && !pen->IsNull();
    if (brush && !brush->IsNull()) {
        // With an outline, the fill is inset by one pixel so it stays inside the border. For
        // example, (0,0,10,10) fills 1..9.
        const int inset = outline ? 1 : 0;
        FillWith(*dc, RECT{left + inset, top + inset, right - inset, bottom - inset},
                 brush->Colour());
    }
    if (outline) {
        // The outline runs along right-1 and bottom-1 so it stays inside the exclusive rectangle.
        // It closes on the start point, which the first segment already plotted.
        const POINT box[5] = {{left, top},
                              {right - 1, top},
                              {right - 1, bottom - 1},
                              {left, bottom - 1},
                              {left, top}};
        const POINT keep = dc->penPosition;
        Polyline(dc, box, 5);
        dc->penPosition = keep;
    }
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
    if (!Live(dc) || !points || count < 2)
        return FALSE;
    // Each segment leaves out its end point, which is the next segment's start, so shared corners
    // are plotted once and the last point not at all.
    for (int i = 1; i < count; ++i)
        DrawLine(*dc, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    if (!Live(dc))
        return FALSE;
    if (previous)
        *previous = dc->penPosition;
    dc->penPosition = {x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    if (!Live(dc))
        return FALSE;
    // Draws first and then moves the pen, so chained LineTo calls draw each joining pixel once.
    DrawLine(*dc, dc->penPosition.x, dc->penPosition.y, x, y);
    dc->penPosition = {x, y};
    return TRUE;
}
