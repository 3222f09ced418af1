// The opacity blend of decoded pictures onto 16-bit 5-6-5 pixels.
//
// Pure integer code over row buffers: it knows nothing of bitmaps or device
// contexts. A plane is described by a pointer to the first byte of its top
// row and the signed byte step from one row to the row below it, so
// bottom-up sections (negative step) and top-down buffers (positive step)
// are handled alike. The caller keeps the buffers alive for the call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ui::pack {

// A writable plane of `width` x `height` pixels.
struct Plane {
    std::uint8_t* top = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
};

// A read-only plane.
struct ConstPlane {
    const std::uint8_t* top = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
};

// Bytes per row of a section: rows are padded to a multiple of 4 bytes.
std::ptrdiff_t SectionRowBytes(int width, int bitsPerPixel);

// Planes over a bottom-up section whose memory starts with the bottom row.
Plane BottomUpPlane(std::uint8_t* bits, int width, int height, int bitsPerPixel);
ConstPlane BottomUpPlane(const std::uint8_t* bits, int width, int height, int bitsPerPixel);

// One pixel: opacity 0 keeps `dest`, 255 gives `source`; otherwise each of
// the two channel groups (red with blue, and green) moves from `dest`
// towards `source` by (opacity / 4) / 64, in unsigned 32-bit arithmetic
// with a logical shift, so opacities 1 to 3 also keep `dest`.
constexpr std::uint16_t Blend565(std::uint16_t dest, std::uint16_t source, std::uint8_t opacity) {
    if (opacity == 0) {
        return dest;
    }
    if (opacity == 255) {
        return source;
    }
    const std::uint32_t w = opacity / 4u;
    const std::uint32_t d = dest;
    const std::uint32_t s = source;
    // A negative difference wraps around; the logical shift then carries
    // the wrap into bits above the mask, which the mask removes again.
    const std::uint32_t rb =
        ((d & 0xF81Fu) + ((((s & 0xF81Fu) - (d & 0xF81Fu)) * w) >> 6)) & 0xF81Fu;
    const std::uint32_t g =
        ((d & 0x07E0u) + ((((s & 0x07E0u) - (d & 0x07E0u)) * w) >> 6)) & 0x07E0u;
    return static_cast<std::uint16_t>(rb | g);
}

// Blends a 16-bit `colour` plane through an 8-bit `opacity` plane of the
// same size into the top-left corner of the 16-bit `target`. Returns false
// and writes nothing when the target is narrower or lower than the picture,
// or when the two picture planes differ in size.
bool BlendInto(Plane target, ConstPlane colour, ConstPlane opacity);

// Builds an 8-bit opacity plane from a 24-bit plane (bytes blue, green,
// red per pixel): each value is (red + 2 x green + blue) / 4, so a grey
// picture gives its own brightness. Returns false when the sizes differ.
bool OpacityFromBgr24(ConstPlane bgr, Plane opacity);

}  // namespace ui::pack
