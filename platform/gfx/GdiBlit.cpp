// Block copies of Gdi.h: plain, stretched and with a transparent colour.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/Gdi.h"
#include "platform/gfx/PixelOps.h"

using platform::Bitmap;
using platform::DeviceContext;
using platform::GdiKind;
using platform::GdiObject;

namespace {

// Accepts only contexts that are still live.
bool Live(HDC dc) {
    return DeviceContext::IsLive(dc);
}

// Source pixel of destination column i of n for a span of `span` pixels
// starting at `start`: nearest neighbour at the pixel centre.
int Sample(int start, int i, int span, int n) {
    return start + static_cast<int>((static_cast<int64_t>(2 * i + 1) * span) /
                                    (2 * static_cast<int64_t>(n)));
}

// One block copy in device coordinates; Run requires both rects to be non-empty. transparentRaw is
// in the source's raw pixel format because Run compares it before any conversion.
struct Copy {
    DeviceContext* dest;
    RECT destRect;  // device coordinates of the destination
    const Bitmap* src;
    RECT srcRect;  // device coordinates in the source bitmap
    DWORD rop;
    bool transparent = false;
    DWORD transparentRaw = 0;
};

// Combines raw pixel values. The mask limits the inverted source of NOTSRCCOPY to the
// destination's pixel bits, and any other operation is a plain copy of s.
DWORD Combine(DWORD rop, DWORD s, DWORD d, DWORD mask) {
    switch (rop) {
        case SRCPAINT:
            return s | d;
        case SRCAND:
            return s & d;
        case SRCINVERT:
            return s ^ d;
        case NOTSRCCOPY:
            return ~s & mask;
        default:
            return s;
    }
}

// Moves the texts of the copied source area to the destination.
void CarryTexts(const Copy& c, Bitmap& dest, const std::vector<platform::TextMark>& marks) {
    const int sw = c.srcRect.right - c.srcRect.left, sh = c.srcRect.bottom - c.srcRect.top;
    const int dw = c.destRect.right - c.destRect.left, dh = c.destRect.bottom - c.destRect.top;
    for (const platform::TextMark& m : marks) {
        // A mark travels only when the centre of its rect lies inside the copied source area.
        const LONG cx = (m.rect.left + m.rect.right) / 2, cy = (m.rect.top + m.rect.bottom) / 2;
        if (cx < c.srcRect.left || cx >= c.srcRect.right || cy < c.srcRect.top ||
            cy >= c.srcRect.bottom)
            continue;
        // The maps scale by destination over source size; callers reach here only with sw and sh
        // positive.
        auto mapX = [&](LONG x) {
            return c.destRect.left + static_cast<LONG>((int64_t(x) - c.srcRect.left) * dw / sw);
        };
        auto mapY = [&](LONG y) {
            return c.destRect.top + static_cast<LONG>((int64_t(y) - c.srcRect.top) * dh / sh);
        };
        auto map = [&](const RECT& r) {
            return RECT{mapX(r.left), mapY(r.top), mapX(r.right), mapY(r.bottom)};
        };
        // The box shrinks to what was copied. The destination's clip is left
        // out: a row that a scrolled list shows in part still fits its row.
        platform::TextMark moved{m.text, map(m.rect), map(m.extent),
                                 map(platform::RectIntersection(m.box, c.srcRect))};
        const LONG mx = (moved.rect.left + moved.rect.right) / 2,
                   my = (moved.rect.top + moved.rect.bottom) / 2;
        // The moved mark is kept only if its mapped centre falls inside the destination clip.
        if (c.dest->Clip().Contains(mx, my))
            dest.AddTextMark(std::move(moved));
    }
}

BOOL Run(const Copy& c) {
    Bitmap& dest = *c.dest->Target();
    const int dw = c.destRect.right - c.destRect.left, dh = c.destRect.bottom - c.destRect.top;
    const int sw = c.srcRect.right - c.srcRect.left, sh = c.srcRect.bottom - c.srcRect.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return FALSE;
    const bool stretch = dw != sw || dh != sh;
    const bool sameFormat = dest.BitsPerPixel() == c.src->BitsPerPixel();
    const DWORD mask = platform::RawMask(dest);
    // Marks are copied before drawing because source and destination may be one bitmap, whose
    // marks ForgetTextsIn then changes.
    const std::vector<platform::TextMark> marks = c.src->TextMarks();
    std::vector<RECT> parts;
    // The destination rect is split into the pieces the clip leaves visible.
    platform::ForEachClipped(*c.dest, c.destRect, [&](const RECT& p) { parts.push_back(p); });
    // Source and destination may be one bitmap: then read from a copy.
    std::unique_ptr<Bitmap> copy;
    const Bitmap* src = c.src;
    if (src == &dest) {
        copy = Bitmap::Create(src->Width(), src->Height(), src->BitsPerPixel());
        if (!copy)
            return FALSE;
        std::memcpy(copy->Bits(), src->Bits(), src->ByteSize());
        src = copy.get();
    }
    // Source column of each destination column, -1 outside the source.
    std::vector<int> columns(static_cast<size_t>(dw));
    // Worked out once per copy rather than once per row.
    for (int i = 0; i < dw; ++i) {
        const int sx = stretch ? Sample(c.srcRect.left, i, sw, dw) : c.srcRect.left + i;
        columns[i] = sx >= 0 && sx < src->Width() ? sx : -1;
    }
    // Fast path for unchanged 16-bit copies: pixels move as two bytes, low first, and transparency
    // is tested on the same 16-bit value.
    const bool plain16 = sameFormat && dest.BitsPerPixel() == 16 && c.rop == SRCCOPY;
    for (const RECT& p : parts) {
        for (int y = p.top; y < p.bottom; ++y) {
            const int sy = stretch ? Sample(c.srcRect.top, y - c.destRect.top, sh, dh)
                                   : c.srcRect.top + (y - c.destRect.top);
            // Rows outside the source bitmap are skipped, leaving the destination as it was.
            if (sy < 0 || sy >= src->Height())
                continue;
            if (plain16) {
                const BYTE* srow = src->Row(sy);
                BYTE* drow = dest.Row(y);
                for (int x = p.left; x < p.right; ++x) {
                    const int sx = columns[x - c.destRect.left];
                    if (sx < 0)
                        continue;
                    const BYTE lo = srow[2 * sx], hi = srow[2 * sx + 1];
                    if (c.transparent && static_cast<DWORD>(lo | (hi << 8)) == c.transparentRaw)
                        continue;
                    drow[2 * x] = lo;
                    drow[2 * x + 1] = hi;
                }
                continue;
            }
            for (int x = p.left; x < p.right; ++x) {
                const int sx = columns[x - c.destRect.left];
                if (sx < 0)
                    continue;
                DWORD s = src->RawPixel(sx, sy);
                if (c.transparent && s == c.transparentRaw)
                    continue;
                // Across formats the pixel goes through a colour and back into the destination
                // format.
                if (!sameFormat)
                    s = dest.ToRaw(src->FromRaw(s));
                // The destination is read only for operations that combine with it.
                const DWORD d = c.rop == SRCCOPY ? 0 : dest.RawPixel(x, y);
                dest.SetRawPixel(x, y, Combine(c.rop, s, d, mask));
            }
        }
    }
    // An opaque copy covers any text the destination showed in the drawn pieces, while a
    // transparent one may leave it visible, so its marks stay. Forgetting comes before carrying so
    // the moved marks are not dropped.
    if (!c.transparent) {
        for (const RECT& p : parts)
            dest.ForgetTextsIn(p);
    }
    CarryTexts(c, dest, marks);
    return TRUE;
}

// Copies of whole rows between two 16-bit bitmaps, the common case.
bool FastCopy(DeviceContext& dest, int x, int y, int w, int h, DeviceContext& src, int sx, int sy) {
    Bitmap& d = *dest.Target();
    const Bitmap& s = *src.Target();
    // Refuses mixed formats and copies within one bitmap, where overlapping memcpy cannot be used;
    // Run handles both.
    if (d.BitsPerPixel() != s.BitsPerPixel() || &d == &s)
        return false;
    const RECT dr = dest.ToDevice(RECT{x, y, x + w, y + h});
    const POINT sp = src.ToDevice(sx, sy);
    const int bytes = d.BitsPerPixel() / 8;
    std::vector<RECT> parts;
    platform::ForEachClipped(dest, dr, [&](const RECT& p) { parts.push_back(p); });
    for (RECT p : parts) {
        // Keep to the source bitmap.
        const int ox = sp.x - dr.left, oy = sp.y - dr.top;
        p = platform::RectIntersection(p, RECT{-ox, -oy, s.Width() - ox, s.Height() - oy});
        if (platform::RectIsEmpty(p))
            continue;
        for (int row = p.top; row < p.bottom; ++row)
            std::memcpy(d.Row(row) + p.left * bytes, s.Row(row + oy) + (p.left + ox) * bytes,
                        static_cast<size_t>(p.right - p.left) * bytes);
        // Only the part actually copied loses its old marks.
        d.ForgetTextsIn(p);
    }
    // Texts are carried even where clipping left nothing to copy; returning true tells BitBlt the
    // copy is done.
    Copy c{&dest, dr, &s, RECT{sp.x, sp.y, sp.x + w, sp.y + h}, SRCCOPY};
    CarryTexts(c, d, s.TextMarks());
    return true;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
    if (!Live(dest))
        return FALSE;
    // These operations use no source and go to PatBlt, so src is not checked for them.
    switch (rop) {
        case PATCOPY:
        case PATINVERT:
        case DSTINVERT:
        case BLACKNESS:
        case WHITENESS:
            return PatBlt(dest, x, y, width, height, rop);
        default:
            break;
    }
    if (!Live(src) || width <= 0 || height <= 0)
        return FALSE;
    // When FastCopy declines, the general path runs with equal sizes, so Run does not stretch.
    if (rop == SRCCOPY && FastCopy(*dest, x, y, width, height, *src, sx, sy))
        return TRUE;
    return StretchBlt(dest, x, y, width, height, src, sx, sy, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int sWidth,
                int sHeight, DWORD rop) {
    if (!Live(dest) || !Live(src))
        return FALSE;
    // Only the raster operations Combine knows are accepted.
    if (rop != SRCCOPY && rop != SRCPAINT && rop != SRCAND && rop != SRCINVERT && rop != NOTSRCCOPY)
        return FALSE;
    const POINT sp = src->ToDevice(sx, sy);
    Copy c{dest, dest->ToDevice(RECT{x, y, x + width, y + height}), src->Target(),
           RECT{sp.x, sp.y, sp.x + sWidth, sp.y + sHeight}, rop};
    return Run(c);
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy,
                    int sWidth, int sHeight, UINT transparent) {
    if (!Live(dest) || !Live(src))
        return FALSE;
    const POINT sp = src->ToDevice(sx, sy);
    Copy c{dest, dest->ToDevice(RECT{x, y, x + width, y + height}), src->Target(),
           RECT{sp.x, sp.y, sp.x + sWidth, sp.y + sHeight}, SRCCOPY};
    c.transparent = true;
    // The key is cut to its 24 colour bits and converted to the source's raw format, since Run
    // compares raw source pixels.
    c.transparentRaw = src->Target()->ToRaw(transparent & 0xFFFFFF);
    return Run(c);
}

BOOL TransparentImage(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy,
                      int sWidth, int sHeight, COLORREF transparent) {
    return TransparentBlt(dest, x, y, width, height, src, sx, sy, sWidth, sHeight, transparent);
}

BOOL TransparentImage(HDC dest, int x, int y, int width, int height, HBITMAP src, int sx, int sy,
                      int sWidth, int sHeight, COLORREF transparent) {
    if (!GdiObject::IsLive(src, GdiKind::Bitmap))
        return FALSE;
    // A temporary context selects the bitmap so the context form can be used; it lives only for
    // this call.
    DeviceContext source;
    if (!source.Select(src))
        return FALSE;
    return TransparentBlt(dest, x, y, width, height, &source, sx, sy, sWidth, sHeight, transparent);
}
