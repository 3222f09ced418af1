// Pixel loops shared by the drawing calls: every write goes through the
// context's clip region.
#pragma once

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DeviceContext.h"

namespace platform {

// Calls fn(part) for each part of `device` (device coordinates) inside the
// context's clip region and the target bitmap.
template <typename F>
void ForEachClipped(const DeviceContext& dc, const RECT& device, F fn) {
    const Bitmap* b = dc.Target();
    const RECT bounds{0, 0, b->Width(), b->Height()};
    const RECT inside = RectIntersection(device, bounds);
    if (RectIsEmpty(inside))
        return;
    for (const RECT& c : dc.Clip().Rects()) {
        RECT part = RectIntersection(inside, c);
        if (!RectIsEmpty(part))
            fn(part);
    }
}

// Mask of the meaningful bits of a raw pixel at this depth.
inline DWORD RawMask(const Bitmap& b) {
    return b.BitsPerPixel() == 8 ? 0xFF : b.BitsPerPixel() == 16 ? 0xFFFF : 0xFFFFFF;
}

void FillRaw(Bitmap& b, const RECT& r, DWORD raw);
void XorRaw(Bitmap& b, const RECT& r, DWORD raw);
// Mixes `colour` over the pixel with coverage 0 … 255.
void BlendPixel(Bitmap& b, int x, int y, COLORREF colour, int coverage);

}  // namespace platform
