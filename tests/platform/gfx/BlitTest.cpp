/*
 * Checks the platform's bitmap copy calls on small canvases and reads the pixels back as letters.
 * Each test paints a source through the fixture's Canvas, then copies it with BitBlt, StretchBlt
 * or the transparent variants. It then compares whole rows of the destination as strings. Later
 * tests add a clip, a window context drawing on a raw bitmap, and the text marks that a copy
 * carries along with its pixels.
 */
#include <gtest/gtest.h>

#include <string>

#include "GfxFixture.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A 4 x 2 source: columns of red, blue, white, black.
void PaintStripes(Canvas& s) {
    const COLORREF cols[4] = {kRed, kBlue, kWhite, kBlack};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(s.dc, x, y, cols[x]);
}

// Turns row y into one letter per pixel by exact COLORREF matches, so a colour that drifts during
// conversion shows as '?' rather than passing as a near match.
std::string Row(Canvas& c, int y, int width) {
    std::string out;
    for (int x = 0; x < width; ++x) {
        const COLORREF p = c.Pixels().GetPixel(x, y);
        out += p == kRed ? 'R' : p == kBlue ? 'B' : p == kWhite ? 'W' : p == kBlack ? 'K' : '?';
    }
    return out;
}

TEST(Blit, PlainCopyKeepsExactPixelsAndHonoursTheOffset) {
    Canvas src(4, 2), dst(6, 3);
    PaintStripes(src);
    dst.Fill(kWhite);
    // Copies source columns 1 to 3 (B, W, K) into destination columns 2 to 4 of rows 1 and 2; row
    // 0 and columns 0, 1 and 5 keep the white fill.
    ASSERT_TRUE(BitBlt(dst.dc, 2, 1, 3, 2, src.dc, 1, 0, SRCCOPY));
    EXPECT_EQ(Row(dst, 0, 6), "WWWWWW");
    EXPECT_EQ(Row(dst, 1, 6), "WWBWKW");
    EXPECT_EQ(Row(dst, 2, 6), "WWBWKW");
}

TEST(Blit, CopyBetweenDepthsConvertsColours) {
    Canvas src(4, 2, 24), dst(4, 2, 16);
    PaintStripes(src);
    BitBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(Row(dst, 0, 4), "RBWK");
    // A 24-bit colour lands as its exact 5-6-5 value.
    SetPixel(src.dc, 0, 0, RGB(86, 181, 250));
    // Taking the top 5, 6 and 5 bits gives 86>>3 = 10, 181>>2 = 45 and 250>>3 = 31, and 10<<11 |
    // 45<<5 | 31 = 0x55BF; scaling with rounding would give 30 for blue and fail.
    BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.Pixels().RawPixel(0, 0), 0x55BFu);
}

TEST(Blit, OverlappingCopyWithinOneBitmap) {
    Canvas c(4, 2);
    PaintStripes(c);
    // Source and destination overlap in one bitmap; an in-place copy running left to right would
    // smear red into RRRR, so RRBW shows the overlap is handled.
    BitBlt(c.dc, 1, 0, 3, 2, c.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(Row(c, 0, 4), "RRBW");
}

TEST(Blit, StretchDoublesAndHalves) {
    Canvas src(4, 2), wide(8, 2), narrow(2, 1);
    PaintStripes(src);
    ASSERT_TRUE(StretchBlt(wide.dc, 0, 0, 8, 2, src.dc, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(Row(wide, 0, 8), "RRBBWWKK");
    // The narrow pixel centres 0.5 and 1.5, scaled by 4/2, fall on source columns 1 and 3, which
    // are blue and black.
    ASSERT_TRUE(StretchBlt(narrow.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(Row(narrow, 0, 2), "BK");  // nearest to each pixel centre
}

TEST(Blit, TransparentColourIsLeftOut) {
    Canvas src(4, 2), dst(4, 2), big(8, 2);
    PaintStripes(src);
    dst.Fill(kBlack);
    ASSERT_TRUE(TransparentBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 4, 2, kBlue));
    EXPECT_EQ(Row(dst, 0, 4), "RKWK");
    big.Fill(kWhite);
    // TransparentImage takes the source bitmap handle rather than a context; red is left out and
    // the stretch doubles each column, so the white fill shows in columns 0 and 1.
    ASSERT_TRUE(TransparentImage(big.dc, 0, 0, 8, 2, src.bitmap, 0, 0, 4, 2, kRed));
    EXPECT_EQ(Row(big, 1, 8), "WWBBWWKK");
}

TEST(Blit, CopiesStayInsideTheClip) {
    Canvas src(4, 2), dst(4, 2);
    PaintStripes(src);
    dst.Fill(kWhite);
    // The clip keeps only columns 1 and 2 of row 0, so source B and W land there and nothing
    // reaches row 1.
    IntersectClipRect(dst.dc, 1, 0, 3, 1);
    BitBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(Row(dst, 0, 4), "WBWW");
    EXPECT_EQ(Row(dst, 1, 4), "WWWW");
}

TEST(Blit, WindowContextDrawsAtItsOriginInsideItsRectangle) {
    auto screen = platform::Bitmap::Create(10, 10, 16);
    // The context maps its (0,0) to screen (4,5) and may touch only the 3 x 2 rectangle from (4,5)
    // to (7,7), so a fill far beyond it whitens exactly 6 pixels.
    HDC dc = platform::CreateWindowDC(screen.get(), POINT{4, 5}, RECT{4, 5, 7, 7});
    ASSERT_NE(dc, nullptr);
    RECT all{-10, -10, 20, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    int white = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            white += screen->GetPixel(x, y) == kWhite;
    EXPECT_EQ(white, 6);
    EXPECT_EQ(screen->GetPixel(4, 5), kWhite);
    EXPECT_EQ(screen->GetPixel(6, 6), kWhite);
    EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);
    DeleteDC(dc);
}

TEST(Blit, TextsTravelWithTheirPixels) {
    Canvas off(100, 30), screen(200, 100);
    off.Fill(kWhite);
    RECT r{0, 0, 100, 30};
    DrawText(off.dc, u"Hello", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    ASSERT_EQ(off.Pixels().TextMarks().size(), 1u);
    // Copying to (50,60) moves the single mark with the pixels: its rectangle and extent shift by
    // the offset, and its box becomes the destination area from 50 to 150.
    BitBlt(screen.dc, 50, 60, 100, 30, off.dc, 0, 0, SRCCOPY);
    const auto& marks = screen.Pixels().TextMarks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].text, u"Hello");
    EXPECT_GE(marks[0].rect.left, 50);
    EXPECT_GE(marks[0].rect.top, 60);
    // Its extent and box move along; the box keeps to the part copied.
    EXPECT_EQ(marks[0].extent.left, off.Pixels().TextMarks()[0].extent.left + 50);
    EXPECT_EQ(marks[0].box.left, 50);
    EXPECT_EQ(marks[0].box.right, 150);
    Canvas part(200, 100);
    // Only the first 20 columns are copied, so the box shrinks to them while the extent still
    // reaches past 20, which marks the text as cut.
    BitBlt(part.dc, 0, 0, 20, 30, off.dc, 0, 0, SRCCOPY);
    ASSERT_EQ(part.Pixels().TextMarks().size(), 1u);
    EXPECT_EQ(part.Pixels().TextMarks()[0].box.right, 20);
    EXPECT_GT(part.Pixels().TextMarks()[0].extent.right, 20);
    // Painting over the text makes it disappear from the screen.
    RECT cover{50, 60, 150, 90};
    FillRect(screen.dc, &cover, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_TRUE(screen.Pixels().TextMarks().empty());
}

}  // namespace
