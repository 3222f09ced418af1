/*
 * Carries out the row-level work behind pictures drawn with opacity. It lays planes over bottom-up
 * sections, turns a grey 24-bit picture into an 8-bit opacity plane, and blends a 5-6-5 colour
 * plane through that opacity onto a 16-bit target.
 */
#include "ui/pack/Blend565.h"

#include <cstring>

namespace ui::pack {

namespace {

// memcpy reads a pixel at any alignment without breaking aliasing rules.
std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store16(std::uint8_t* p, std::uint16_t v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace

std::ptrdiff_t SectionRowBytes(int width, int bitsPerPixel) {
    const std::ptrdiff_t bits = static_cast<std::ptrdiff_t>(width) * bitsPerPixel;
    // Width 3 at 16 bits is 48 bits, rounded up to 64, so 8 bytes; at 24 bits, 72 bits become 96,
    // so 12 bytes.
    return (bits + 31) / 32 * 4;
}

Plane BottomUpPlane(std::uint8_t* bits, int width, int height, int bitsPerPixel) {
    const std::ptrdiff_t row = SectionRowBytes(width, bitsPerPixel);
    // The top row is the last one in memory, so the plane starts there and steps backwards; a
    // height of 0 leaves the pointer at the start.
    std::uint8_t* top = height > 0 ? bits + row * (height - 1) : bits;
    return Plane{top, -row, width, height};
}

ConstPlane BottomUpPlane(const std::uint8_t* bits, int width, int height, int bitsPerPixel) {
    const std::ptrdiff_t row = SectionRowBytes(width, bitsPerPixel);
    const std::uint8_t* top = height > 0 ? bits + row * (height - 1) : bits;
    return ConstPlane{top, -row, width, height};
}

bool BlendInto(Plane target, ConstPlane colour, ConstPlane opacity) {
    if (colour.width != opacity.width || colour.height != opacity.height) {
        return false;
    }
    if (colour.width > target.width || colour.height > target.height) {
        return false;
    }
    for (int y = 0; y < colour.height; ++y) {
        std::uint8_t* out = target.top + target.stride * y;
        const std::uint8_t* src = colour.top + colour.stride * y;
        const std::uint8_t* alpha = opacity.top + opacity.stride * y;
        for (int x = 0; x < colour.width; ++x) {
            const std::uint8_t a = alpha[x];
            // Fully transparent pixels leave the target untouched, with no read or write.
            if (a == 0) {
                continue;
            }
            Store16(out + 2 * x, Blend565(Load16(out + 2 * x), Load16(src + 2 * x), a));
        }
    }
    return true;
}

bool OpacityFromBgr24(ConstPlane bgr, Plane opacity) {
    if (bgr.width != opacity.width || bgr.height != opacity.height) {
        return false;
    }
    for (int y = 0; y < bgr.height; ++y) {
        const std::uint8_t* in = bgr.top + bgr.stride * y;
        std::uint8_t* out = opacity.top + opacity.stride * y;
        for (int x = 0; x < bgr.width; ++x) {
            const unsigned b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
            // Blue 100, green 200 and red 40 give (40 + 400 + 100) / 4 = 135; white gives 1020 / 4
            // = 255, so the value always fits a byte.
            out[x] = static_cast<std::uint8_t>((r + 2 * g + b) / 4);
        }
    }
    return true;
}

}  // namespace ui::pack
