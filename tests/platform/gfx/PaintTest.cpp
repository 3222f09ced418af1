/*
 * Exercises fills, raster operations, lines and context state on 16-bit canvases, reading pixels
 * back through GetPixel or as raw 5-6-5 values. Picture renders a canvas as rows of '#' and '.' so
 * whole shapes compare as strings; the other tests check a few chosen pixels.
 */
#include <gtest/gtest.h>

#include <string>

#include "GfxFixture.h"
#include "platform/gfx/PixelFormat.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The canvas as rows of '#' (not white) and '.' (white).
std::string Picture(Canvas& c) {
    std::string out;
    for (int y = 0; y < c.Pixels().Height(); ++y) {
        for (int x = 0; x < c.Pixels().Width(); ++x)
            out += GetPixel(c.dc, x, y) == kWhite ? '.' : '#';
        out += '\n';
    }
    return out;
}

TEST(Paint, FillRectWithSolidStockAndSystemBrushes) {
    Canvas c(4, 1);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT a{0, 0, 1, 1}, b{1, 0, 2, 1}, d{2, 0, 3, 1}, e{3, 0, 4, 1};
    FillRect(c.dc, &a, red);
    FillRect(c.dc, &b, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FillRect(c.dc, &d, GetSysColorBrush(COLOR_MENU));
    // A system colour index plus one, passed as a brush handle, stands for that colour's brush;
    // the expected value goes through ToRaw and FromRaw because a 16-bit pixel cannot hold all 24
    // bits.
    FillRect(c.dc, &e, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 1, 0), kWhite);
    EXPECT_EQ(c.Pixels().RawPixel(2, 0), platform::ColourTo565(GetSysColor(COLOR_MENU)));
    EXPECT_EQ(GetPixel(c.dc, 3, 0),
              c.Pixels().FromRaw(c.Pixels().ToRaw(GetSysColor(COLOR_WINDOW))));
    DeleteObject(red);
}

TEST(Paint, RingFilledThroughAnExcludedClip) {
    Canvas c(6, 6);
    c.Fill(kWhite);
    SaveDC(c.dc);
    // Excluding the inner 2 x 2 square from the 4 x 4 fill leaves the one-pixel ring shown below.
    ExcludeClipRect(c.dc, 2, 2, 4, 4);
    RECT all{1, 1, 5, 5};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // -1 restores the most recent SaveDC, which undoes the exclusion.
    RestoreDC(c.dc, -1);
    EXPECT_EQ(Picture(c),
              "......\n"
              ".####.\n"
              ".#..#.\n"
              ".#..#.\n"
              ".####.\n"
              "......\n");
    // The clip is whole again after restoring.
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 6);
}

TEST(Paint, PatternFillsAndInversion) {
    Canvas c(3, 1);
    c.Fill(RGB(0, 0, 0));
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(c.dc, grey);
    // On black, PATCOPY writes the grey brush, DSTINVERT turns 0x0000 into 0xFFFF, and PATINVERT
    // XORs grey with zero, which leaves grey.
    PatBlt(c.dc, 0, 0, 1, 1, PATCOPY);
    PatBlt(c.dc, 1, 0, 1, 1, DSTINVERT);
    PatBlt(c.dc, 2, 0, 1, 1, PATINVERT);
    EXPECT_EQ(c.Pixels().RawPixel(0, 0), platform::ColourTo565(RGB(128, 128, 128)));
    EXPECT_EQ(c.Pixels().RawPixel(1, 0), 0xFFFFu);
    EXPECT_EQ(c.Pixels().RawPixel(2, 0), platform::ColourTo565(RGB(128, 128, 128)));
    // Inverting twice gives the picture back.
    RECT r{0, 0, 3, 1};
    InvertRect(c.dc, &r);
    InvertRect(c.dc, &r);
    EXPECT_EQ(c.Pixels().RawPixel(1, 0), 0xFFFFu);
    SelectObject(c.dc, old);
    DeleteObject(grey);
}

TEST(Paint, PolylineDrawsEveryPointButTheLast) {
    Canvas c(5, 4);
    c.Fill(kWhite);
    const POINT pts[3] = {{0, 0}, {4, 0}, {4, 3}};
    // The segments (0,0)-(4,0) and (4,0)-(4,3) each leave out their end point, so (4,0) is drawn
    // as the second segment's start, (4,3) is not drawn, and row 3 stays white.
    ASSERT_TRUE(Polyline(c.dc, pts, 3));
    EXPECT_EQ(Picture(c),
              "#####\n"
              "....#\n"
              "....#\n"
              ".....\n");
}

TEST(Paint, PenColourWidthAndDiagonals) {
    Canvas c(5, 5);
    c.Fill(kWhite);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(c.dc, pen);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 4, 4);
    EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(c.dc, 4, 4), kWhite);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    // Drawn from the current position (4,4) with the null pen, so it leaves no ink.
    LineTo(c.dc, 0, 4);
    EXPECT_EQ(GetPixel(c.dc, 2, 4), kWhite);
    SelectObject(c.dc, old);
    DeleteObject(pen);
}

TEST(Paint, SaveAndRestoreBringBackObjectsColoursAndClip) {
    Canvas c(4, 4);
    SetTextColor(c.dc, RGB(1, 2, 3));
    SetBkMode(c.dc, OPAQUE);
    const int level = SaveDC(c.dc);
    SetTextColor(c.dc, RGB(9, 9, 9));
    SetBkMode(c.dc, TRANSPARENT);
    IntersectClipRect(c.dc, 0, 0, 1, 1);
    // A deeper second save, so that RestoreDC(level) must pop two levels at once.
    SaveDC(c.dc);
    // Restoring to level drops that level and the one above it, bringing back the text colour, the
    // mode and the full clip from before the first save.
    EXPECT_TRUE(RestoreDC(c.dc, level));
    EXPECT_EQ(GetTextColor(c.dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
    RECT box;
    GetClipBox(c.dc, &box);
    EXPECT_EQ(box.right, 4);
    EXPECT_FALSE(RestoreDC(c.dc, level));  // already used up
}

TEST(Paint, StaleContextIsRefused) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The handle is used after DeleteDC, so each call must return its failure value instead of
    // drawing.
    DeleteDC(dc);
    RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
    EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID);
}

}  // namespace
