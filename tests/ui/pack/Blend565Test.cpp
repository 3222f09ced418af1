/*
 * Tests the RGB565 blending helpers. Blend565 is checked pixel by pixel: its end points, the
 * narrow low-opacity band, rounding at mid opacities and whether channels stay separate. BlendInto
 * is then run on bottom-up, row-padded buffers built by Section and Opacity8, checking where the
 * picture lands, that the row padding is left alone and that mismatched sizes leave the target
 * unchanged. OpacityFromBgr24 is checked last. The hand-computed expectations assume a 0 to 63
 * weight equal to opacity / 4 rounded down, with 255 copying the source exactly.
 */
#include "ui/pack/Blend565.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ui::pack {
namespace {

// Black, white, the three pure 565 channels, the half grey 0x7BEF and two mixed values, so each
// case meets every channel at both extremes.
const std::uint16_t kSamples[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x7BEF, 0x1234, 0xA5C3};

TEST(Blend565, OpacityZeroKeepsTheDestination) {
    for (std::uint16_t d : kSamples)
        for (std::uint16_t s : kSamples)
            EXPECT_EQ(Blend565(d, s, 0), d);
}

TEST(Blend565, OpacityFullCopiesTheSourceExactly) {
    for (std::uint16_t d : kSamples)
        for (std::uint16_t s : kSamples)
            EXPECT_EQ(Blend565(d, s, 255), s);
}

// Opacity / 4 is 0 for 1 to 3, so the weight vanishes and the destination comes back unchanged; 4
// is the first opacity that moves a pixel.
TEST(Blend565, OpacityOneToThreeKeepsTheDestination) {
    for (std::uint8_t a : {1, 2, 3})
        for (std::uint16_t d : kSamples)
            for (std::uint16_t s : kSamples)
                EXPECT_EQ(Blend565(d, s, a), d) << int(a);
}

// One blend with its hand-computed result; the comments in the table trace each channel.
struct MidCase {
    std::uint16_t dest, source;
    std::uint8_t opacity;
    std::uint16_t expected;
};

TEST(Blend565, MidOpacitiesMatchHandComputedResults) {
    const MidCase cases[] = {
        // w = 32: each channel goes half way, rounded down: red 15, green 31, blue 15.
        {0x0000, 0xFFFF, 128, 0x7BEF},
        // Darkening: the negative difference wraps and is masked off again;
        // 31 - 15.5 and 63 - 31.5 round down to 15 and 31.
        {0xFFFF, 0x0000, 128, 0x7BEF},
        // Red to blue at w = 50: red 31 - 31 x 50 / 64 = 6.8 -> 6, blue 24.2 -> 24.
        {0xF800, 0x001F, 200, 0x3018},
        // w = 63 (opacity 252 to 254) stops just short of the source.
        {0x0000, 0xFFFF, 254, static_cast<std::uint16_t>(30 << 11 | 62 << 5 | 30)},
    };
    for (const MidCase& c : cases) {
        EXPECT_EQ(Blend565(c.dest, c.source, c.opacity), c.expected)
            << std::hex << c.dest << " " << c.source << " " << std::dec << int(c.opacity);
    }
}

// Red (0xF800) fades while blue (0x001F) grows and green stays 0 at both ends, so any set green
// bit would mean a carry or borrow crossed a channel boundary. Steps of 7 from 4 go up to 249, all
// inside the partial-weight range.
TEST(Blend565, ChannelsNeverBleedIntoEachOther) {
    // Blue and red move in opposite directions inside the same masked word.
    for (int a = 4; a < 255; a += 7) {
        const std::uint16_t out = Blend565(0xF800, 0x001F, static_cast<std::uint8_t>(a));
        EXPECT_EQ(out & 0x07E0, 0) << a;
        EXPECT_LE(out >> 11, 31);
    }
}

// A bottom-up 16-bit section with padded rows, filled with one value.
struct Section {
    int width, height;
    std::vector<std::uint8_t> bytes;
    // The whole buffer is filled with 0xEE first and only the pixels are then overwritten, so
    // every padding byte still reads 0xEE; tests use this to see whether a blend touched the
    // padding.
    Section(int w, int h, std::uint16_t fill) : width(w), height(h) {
        bytes.assign(SectionRowBytes(w, 16) * h, 0xEE);  // padding stays 0xEE
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Set(x, y, fill);
    }
    // (x, y) counted from the top, as on screen.
    std::uint8_t* Pixel(int x, int y) {
        // Bottom-up storage: screen row y sits at memory row height - 1 - y, so the top row is the
        // last one in the buffer.
        return bytes.data() + SectionRowBytes(width, 16) * (height - 1 - y) + 2 * x;
    }
    void Set(int x, int y, std::uint16_t v) { std::memcpy(Pixel(x, y), &v, 2); }
    std::uint16_t Get(int x, int y) {
        std::uint16_t v;
        std::memcpy(&v, Pixel(x, y), 2);
        return v;
    }
    // Writable view of the same bytes; Get and Set read back what a blend through this plane
    // changed.
    Plane plane() { return BottomUpPlane(bytes.data(), width, height, 16); }
    ConstPlane cplane() const { return BottomUpPlane(bytes.data(), width, height, 16); }
};

struct Opacity8 {
    int width, height;
    std::vector<std::uint8_t> bytes;
    // Values are taken in top-down reading order and stored into bottom-up padded rows; the list
    // must hold width x height values, because the iterator is not checked.
    Opacity8(int w, int h, std::initializer_list<std::uint8_t> topDown) : width(w), height(h) {
        bytes.assign(SectionRowBytes(w, 8) * h, 0);
        auto it = topDown.begin();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bytes[SectionRowBytes(w, 8) * (h - 1 - y) + x] = *it++;
    }
    ConstPlane cplane() const { return BottomUpPlane(bytes.data(), width, height, 8); }
};

// The 3x2 picture is placed at the top-left corner on screen, which is the end of the bottom-up
// buffer. Row 0 has opacities 255, 0 and 128, giving white, black and half grey; row 1 has 2, 255
// and 255, and opacity 2 keeps black.
TEST(BlendInto, PictureCoversTheTopLeftCornerOfABottomUpTarget) {
    Section target(5, 4, 0x0000);  // 5 pixels = 10 bytes, padded to 12
    const Section colour(3, 2, 0xFFFF);
    const Opacity8 opacity(3, 2, {255, 0, 128, 2, 255, 255});
    ASSERT_TRUE(BlendInto(target.plane(), colour.cplane(), opacity.cplane()));
    EXPECT_EQ(target.Get(0, 0), 0xFFFF);
    EXPECT_EQ(target.Get(1, 0), 0x0000);
    EXPECT_EQ(target.Get(2, 0), 0x7BEF);
    EXPECT_EQ(target.Get(0, 1), 0x0000);
    EXPECT_EQ(target.Get(1, 1), 0xFFFF);
    EXPECT_EQ(target.Get(2, 1), 0xFFFF);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            if (y >= 2 || x >= 3) {
                EXPECT_EQ(target.Get(x, y), 0x0000) << x << "," << y;
            }
        }
    for (int y = 0; y < 4; ++y) {
        // Memory row y starts at 12 * y, and bytes 10 and 11 of each row are padding.
        const std::uint8_t* pad = target.bytes.data() + 12 * y + 10;
        EXPECT_EQ(pad[0], 0xEE);
        EXPECT_EQ(pad[1], 0xEE);
    }
}

// A 3x3 picture is too big if the target is short in either width or height; each such target is
// refused and left byte for byte as it was.
TEST(BlendInto, TargetSmallerThanThePictureReceivesNothing) {
    const Section colour(3, 3, 0xFFFF);
    const Opacity8 opacity(3, 3, {255, 255, 255, 255, 255, 255, 255, 255, 255});
    for (auto [w, h] : {std::pair{2, 3}, std::pair{3, 2}, std::pair{2, 2}}) {
        Section target(w, h, 0x1234);
        const auto before = target.bytes;
        EXPECT_FALSE(BlendInto(target.plane(), colour.cplane(), opacity.cplane())) << w << "x" << h;
        EXPECT_EQ(target.bytes, before);
    }
}

// The colour is 3x3 but the opacity is 2x3, so the call is refused even though the 4x4 target
// could hold either one.
TEST(BlendInto, OpacityPlaneOfAnotherSizeIsRefused) {
    Section target(4, 4, 0x1234);
    const Section colour(3, 3, 0xFFFF);
    const Opacity8 opacity(2, 3, {255, 255, 255, 255, 255, 255});
    const auto before = target.bytes;
    EXPECT_FALSE(BlendInto(target.plane(), colour.cplane(), opacity.cplane()));
    EXPECT_EQ(target.bytes, before);
}

TEST(OpacityFromBgr24, GreyGivesItsBrightnessAndGreenCountsTwice) {
    // Two pixels, 6 bytes, row padded to 8: grey 200, then blue 40 green 100 red 255.
    std::vector<std::uint8_t> bgr = {200, 200, 200, 40, 100, 255, 0, 0};
    // Two 8-bit values, padded to a 4-byte row.
    std::vector<std::uint8_t> alpha(4, 0);
    // Passing a const pointer picks the read-only plane for the source, as cplane does.
    ASSERT_TRUE(
        OpacityFromBgr24(BottomUpPlane(static_cast<const std::uint8_t*>(bgr.data()), 2, 1, 24),
                         BottomUpPlane(alpha.data(), 2, 1, 8)));
    EXPECT_EQ(alpha[0], 200);
    // (red + 2 x green + blue) / 4: (255 + 200 + 40) / 4 = 495 / 4, which is 123 after integer
    // division; the grey pixel gives (200 + 400 + 200) / 4 = 200.
    EXPECT_EQ(alpha[1], (255 + 2 * 100 + 40) / 4);
}

}  // namespace
}  // namespace ui::pack
