/*
 * Tests the PNG decoder with pictures that WritePng builds in memory. One 2 x 2 picture is encoded
 * as RGB, as a 2-bit palette, as opaque RGBA and as 16-bit interlaced RGB, and every encoding must
 * decode to the same pixels at 24 and at 16 bits. Other tests cover alpha, greyscale into an 8-bit
 * plane, damaged input that must fail with a message, and reading the size from the header alone.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <string>

#include "PngWriter.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/PngDecoder.h"

namespace {

using platform::DecodePng;

// 2 x 2 pictures of red, green / blue, white in several encodings.
struct Kind {
    const char* name;
    PngSpec picture;
};

std::vector<Kind> Kinds() {
    std::vector<Kind> kinds;
    PngSpec rgb;
    rgb.width = rgb.height = 2;
    rgb.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    kinds.push_back({"rgb", rgb});

    PngSpec pal = rgb;
    pal.colourType = PNG_COLOR_TYPE_PALETTE;
    pal.bitDepth = 2;
    pal.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // At 2 bits per index, 0x10 is 00 01 0000 and 0xB0 is 10 11 0000: two indices per row, with
    // the low four bits as padding.
    pal.pixels = {0x10, 0xB0};  // indices 0 1 / 2 3, packed in two bits
    kinds.push_back({"palette", pal});

    PngSpec rgba = rgb;
    rgba.colourType = PNG_COLOR_TYPE_RGBA;
    rgba.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    kinds.push_back({"rgba opaque", rgba});

    PngSpec deep = rgb;
    deep.bitDepth = 16;
    deep.interlaced = true;
    deep.pixels.clear();
    // Repeating each byte makes every 16-bit sample v*257, which scales back to exactly v.
    for (uint8_t v : rgb.pixels) {
        deep.pixels.push_back(v);
        deep.pixels.push_back(v);
    }
    kinds.push_back({"rgb 16-bit interlaced", deep});
    return kinds;
}

TEST(Png, EveryKindDecodesToTheSamePixels) {
    for (const Kind& k : Kinds()) {
        const std::vector<uint8_t> bytes = WritePng(k.picture);
        ASSERT_FALSE(bytes.empty()) << k.name;
        std::string error;
        auto b24 = DecodePng(bytes.data(), bytes.size(), 24, &error);
        ASSERT_NE(b24, nullptr) << k.name << ": " << error;
        EXPECT_EQ(b24->GetPixel(0, 0), RGB(255, 0, 0)) << k.name;
        EXPECT_EQ(b24->GetPixel(1, 0), RGB(0, 255, 0)) << k.name;
        EXPECT_EQ(b24->GetPixel(0, 1), RGB(0, 0, 255)) << k.name;
        EXPECT_EQ(b24->GetPixel(1, 1), RGB(255, 255, 255)) << k.name;
        auto b16 = DecodePng(bytes.data(), bytes.size(), 16);
        ASSERT_NE(b16, nullptr) << k.name;
        // Red, green and blue each come out as their full 5-6-5 channel mask.
        EXPECT_EQ(b16->RawPixel(0, 0), 0xF800u) << k.name;
        EXPECT_EQ(b16->RawPixel(1, 0), 0x07E0u) << k.name;
        EXPECT_EQ(b16->RawPixel(0, 1), 0x001Fu) << k.name;
    }
}

TEST(Png, AlphaIsCompositedOverBlack) {
    PngSpec s;
    s.width = 3;
    s.colourType = PNG_COLOR_TYPE_RGBA;
    s.pixels = {255, 255, 255, 0, 255, 255, 255, 128, 200, 100, 50, 255};
    // Each channel is scaled by alpha/255 over black: 0 gives black, 255*128/255 = 128 gives grey
    // 128, and 255 keeps the colour.
    auto b = DecodePng(WritePng(s).data(), WritePng(s).size(), 24);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(b->GetPixel(1, 0), RGB(128, 128, 128));
    EXPECT_EQ(b->GetPixel(2, 0), RGB(200, 100, 50));
}

TEST(Png, GreyPictureIntoAnOpacityPlane) {
    PngSpec s;
    s.width = 2;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    s.pixels = {0, 200};
    const auto bytes = WritePng(s);
    // Depth 8 stores the grey sample itself as the raw value.
    auto b = DecodePng(bytes.data(), bytes.size(), 8);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->RawPixel(0, 0), 0u);
    EXPECT_EQ(b->RawPixel(1, 0), 200u);
}

TEST(Png, DamagedBytesAreRefusedWithAReason) {
    PngSpec s;
    s.width = s.height = 8;
    s.pixels.assign(8 * 8 * 3, 77);
    const std::vector<uint8_t> good = WritePng(s);
    ASSERT_NE(DecodePng(good.data(), good.size(), 16), nullptr);

    struct Damage {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Damage> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)});
    cases.push_back(
        {"cut in the data", std::vector<uint8_t>(good.begin(), good.begin() + good.size() - 20)});
    auto badCrc = good;
    // 8 signature bytes, a 4-byte length, the 4-byte type and 13 header data bytes put the header
    // CRC at offset 29.
    badCrc[29] ^= 0xFF;  // the header chunk's CRC
    cases.push_back({"header CRC", badCrc});
    auto badData = good;
    // Overwrites the middle of the file with a byte pattern and leaves the header and the last 16
    // bytes alone.
    for (size_t i = 41; i < badData.size() - 16; ++i)
        badData[i] = static_cast<uint8_t>(i * 7);
    cases.push_back({"scrambled data", badData});
    auto huge = good;
    // Offset 16 is the first, most significant byte of the big-endian width.
    huge[16] = 0x7F;  // width far beyond any screen
    cases.push_back({"huge width", huge});
    cases.push_back({"not a png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0}});

    for (const Damage& d : cases) {
        std::string error;
        EXPECT_EQ(DecodePng(d.bytes.data(), d.bytes.size(), 16, &error), nullptr) << d.name;
        // Every refusal must also fill in the error text.
        EXPECT_FALSE(error.empty()) << d.name;
    }
}

TEST(Png, SizeFromTheHeaderAlone) {
    PngSpec s;
    s.width = 5;
    s.height = 3;
    s.pixels.assign(5 * 3 * 3, 0);
    const auto bytes = WritePng(s);
    int w = 0, h = 0;
    ASSERT_TRUE(platform::PngSize(bytes.data(), bytes.size(), &w, &h));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    // Four bytes do not even make up the signature, so the size cannot be read.
    EXPECT_FALSE(platform::PngSize(bytes.data(), 4, &w, &h));
}

}  // namespace
