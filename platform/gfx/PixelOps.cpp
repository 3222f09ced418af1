/*
 * Raw-pixel fills, XOR and alpha blending on a Bitmap, with fast paths for 16-bit and 8-bit
 * storage and per-pixel SetRawPixel for other depths. None of these functions checks its rectangle
 * or point against the bitmap's bounds.
 */
#include "platform/gfx/PixelOps.h"

#include <cstring>

namespace platform {

void FillRaw(Bitmap& b, const RECT& r, DWORD raw) {
    if (b.BitsPerPixel() == 16) {
        const WORD v = static_cast<WORD>(raw);
        for (int y = r.top; y < r.bottom; ++y) {
            BYTE* row = b.Row(y) + 2 * r.left;
            for (int x = r.left; x < r.right; ++x, row += 2) {
                // 16-bit pixels are written low byte first.
                row[0] = static_cast<BYTE>(v);
                row[1] = static_cast<BYTE>(v >> 8);
            }
        }
        return;
    }
    if (b.BitsPerPixel() == 8) {
        for (int y = r.top; y < r.bottom; ++y)
            std::memset(b.Row(y) + r.left, static_cast<int>(raw & 0xFF), r.right - r.left);
        return;
    }
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            b.SetRawPixel(x, y, raw);
}

void XorRaw(Bitmap& b, const RECT& r, DWORD raw) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            b.SetRawPixel(x, y, b.RawPixel(x, y) ^ raw);
}

void BlendPixel(Bitmap& b, int x, int y, COLORREF colour, int a) {
    if (a <= 0)
        return;
    if (a >= 255) {
        b.SetRawPixel(x, y, b.ToRaw(colour));
        return;
    }
    const COLORREF d = b.FromRaw(b.RawPixel(x, y));
    // Moves each channel a/255 of the way toward the source, rounded. With d=0, s=255 and a=128,
    // this gives (32640+127)/255 = 128.
    auto mix = [a](int dc, int sc) { return static_cast<BYTE>(dc + ((sc - dc) * a + 127) / 255); };
    b.SetRawPixel(
        x, y,
        b.ToRaw(RGB(mix(GetRValue(d), GetRValue(colour)), mix(GetGValue(d), GetGValue(colour)),
                    mix(GetBValue(d), GetBValue(colour)))));
}

}  // namespace platform
