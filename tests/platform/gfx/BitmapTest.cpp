/*
 * Checks how bitmaps are stored and converted. The checks cover sixteen-bit sections as 565 pixels
 * with bottom-up rows padded to four bytes, and round trips between colours and 565 pixels. They
 * also check which depths and sizes a section accepts and the blue-green-red byte order of 24-bit
 * pixels. The last tests cover how deleting a selected or stock object behaves, and ForgetAllTexts
 * clearing the text marks of every live bitmap.
 */
#include <gtest/gtest.h>

#include "GfxFixture.h"
#include "platform/gfx/PixelFormat.h"

namespace {

TEST(Bitmap, SixteenBitSectionIs565BottomUpWithPaddedRows) {
    Canvas c(3, 2);  // 3 pixels = 6 bytes, padded to 8
    DIBSECTION ds;
    ASSERT_EQ(GetObject(c.bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
    // Rows are padded to a multiple of four bytes, so 6 bytes become 8.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 8);
    EXPECT_EQ(ds.dsBmih.biCompression, BI_BITFIELDS);
    EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
    EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
    EXPECT_EQ(ds.dsBitfields[2], 0x001Fu);

    SetPixel(c.dc, 0, 1, RGB(255, 0, 0));  // bottom row, first pixel
    SetPixel(c.dc, 2, 0, RGB(0, 0, 255));  // top row, last pixel
    SetPixel(c.dc, 1, 1, RGB(0, 255, 0));
    const BYTE* bits = static_cast<const BYTE*>(ds.dsBm.bmBits);
    // First stored row is the bottom one.
    EXPECT_EQ(bits[0] | (bits[1] << 8), 0xF800);
    EXPECT_EQ(bits[2] | (bits[3] << 8), 0x07E0);
    // The top row is stored second, at offset 8, and its third pixel starts at byte 2*2=4.
    EXPECT_EQ(bits[8 + 4] | (bits[8 + 5] << 8), 0x001F);
}

TEST(Bitmap, ColourConversionsRoundTrip) {
    struct Case {
        COLORREF colour;
        WORD pixel;
    } cases[] = {
        {RGB(0, 0, 0), 0x0000},       {RGB(255, 255, 255), 0xFFFF}, {RGB(86, 181, 250), 0x55BF},
        {RGB(165, 170, 231), 0xA55C}, {RGB(8, 4, 8), 0x0821},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(platform::ColourTo565(k.colour), k.pixel);
        EXPECT_EQ(platform::ColourTo565(platform::ColourFrom565(k.pixel)), k.pixel);
    }
    // Plain shifting back would give 31<<3=248, so the expansion must fill the low bits to reach
    // 255.
    EXPECT_EQ(platform::ColourFrom565(0xFFFF), RGB(255, 255, 255));
}

// A stride is the row's bytes rounded up to four. At 5 pixels and 24 bits that is 15→16, at 8 bits
// 5→8, and 1 pixel at 16 bits gives 2→4. Zero width, 32 bits and a width of 20000 are refused.
TEST(Bitmap, DepthsAndSizesOfSections) {
    struct Case {
        int width, height, bits;
        bool made;
        int stride;
    } cases[] = {
        {5, 3, 24, true, 16}, {5, 3, 8, true, 8},   {1, 1, 16, true, 4},
        {0, 3, 16, false, 0}, {4, 4, 32, false, 0}, {20000, 1, 16, false, 0},
    };
    for (const Case& k : cases) {
        HBITMAP b = MakeDib(k.width, k.height, k.bits);
        EXPECT_EQ(b != nullptr, k.made) << k.width << "x" << k.height << "@" << k.bits;
        if (!b)
            continue;
        BITMAP bm;
        GetObject(b, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidthBytes, k.stride);
        DeleteObject(b);
    }
}

TEST(Bitmap, SixteenBitSectionWithOtherMasksIsRefused) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biBitCount = 16;
    info.bmiHeader.biCompression = BI_BITFIELDS;
    // 555 masks; only 0xF800/0x07E0/0x001F are accepted for 16 bits.
    const DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
    std::memcpy(info.bmiColors, masks, sizeof masks);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(Bitmap, TwentyFourBitPixelsAreBlueGreenRed) {
    Canvas c(2, 1, 24);
    SetPixel(c.dc, 0, 0, RGB(1, 2, 3));
    const BYTE* bits = c.Pixels().Bits();
    // Stored in the order blue, green, red.
    EXPECT_EQ(bits[0], 3);
    EXPECT_EQ(bits[1], 2);
    EXPECT_EQ(bits[2], 1);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(1, 2, 3));
}

TEST(Bitmap, DeletingASelectedBitmapWaitsForTheContext) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = MakeDib(4, 4, 16);
    HGDIOBJ old = SelectObject(dc, b);
    // Reports success, but the bitmap lives on while a context still holds it.
    EXPECT_TRUE(DeleteObject(b));
    // Still usable through the context.
    EXPECT_NE(SetPixel(dc, 1, 1, RGB(255, 255, 255)), CLR_INVALID);
    // Deselecting it is what finally destroys it.
    EXPECT_EQ(SelectObject(dc, old), nullptr);  // gone once let go of
    EXPECT_FALSE(platform::GdiObject::IsLive(b));
    EXPECT_FALSE(DeleteObject(b));  // stale handle refused
    DeleteDC(dc);
}

TEST(Bitmap, StockObjectsSurviveDeletion) {
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    // Deleting a stock object reports success but leaves it alive.
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_TRUE(platform::GdiObject::IsLive(white));
}

}  // namespace

namespace {

// The lock forgets what every bitmap alive shows; bitmaps made afterwards
// record their texts as before.
TEST(BitmapTexts, ForgetAllTextsEmptiesEveryBitmapAlive) {
    auto first = platform::Bitmap::Create(20, 20, 16);
    auto second = platform::Bitmap::Create(20, 20, 24);
    ASSERT_TRUE(first && second);
    first->AddTextMark({u"a card value long enough for the heap", RECT{0, 0, 10, 10}});
    first->AddTextMark({u"2468", RECT{10, 10, 20, 20}});
    second->AddTextMark({u"Gym locker", RECT{0, 0, 10, 10}});
    // Clears the marks of every bitmap still alive, whatever its depth.
    platform::Bitmap::ForgetAllTexts();
    EXPECT_TRUE(first->TextMarks().empty());
    EXPECT_TRUE(second->TextMarks().empty());
    // Bitmaps keep recording marks after the clearing.
    first->AddTextMark({u"Folders", RECT{0, 0, 10, 10}});
    EXPECT_EQ(first->TextMarks().size(), 1u);
    second.reset();
    // Only first remains, so this clears it again without reaching the freed second.
    platform::Bitmap::ForgetAllTexts();  // a bitmap that ended is not touched
    EXPECT_TRUE(first->TextMarks().empty());
}

}  // namespace
