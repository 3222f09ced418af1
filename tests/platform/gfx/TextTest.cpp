/*
 * Tests font metrics, text measuring, DrawText layout and the text marks that drawing leaves on a
 * bitmap. The Text fixture gives each test a white 400 x 200 canvas with a 16-pixel
 * character-height font selected and a transparent background. InkColumns finds where drawing
 * actually put non-white pixels, so measured sizes can be checked against real ink. One separate
 * test checks the screen DPI setting.
 */
#include <gtest/gtest.h>

#include <string>

#include "GfxFixture.h"
#include "platform/gfx/Font.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Copies at most LF_FACESIZE - 1 characters of face, and every font made here asks for
// CLEARTYPE_QUALITY.
HFONT MakeFont(LONG height, LONG weight = FW_NORMAL, const char16_t* face = u"") {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfQuality = CLEARTYPE_QUALITY;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = face[i];
    return CreateFontIndirect(&lf);
}

// Columns [first, last] that hold a non-white pixel, or {-1, -1}.
std::pair<int, int> InkColumns(Canvas& c) {
    // Scans column by column and stops at the first non-white pixel of each; first is set once and
    // last follows every inked column.
    int first = -1, last = -1;
    for (int x = 0; x < c.Pixels().Width(); ++x)
        for (int y = 0; y < c.Pixels().Height(); ++y)
            if (c.Pixels().GetPixel(x, y) != kWhite) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

class Text : public ::testing::Test {
protected:
    Text() : canvas(400, 200) {
        canvas.Fill(kWhite);
        font = MakeFont(-16);
        old = SelectObject(canvas.dc, font);
        // Transparent mode keeps glyph cells from painting a background, so only glyph pixels
        // count as ink.
        SetBkMode(canvas.dc, TRANSPARENT);
    }
    ~Text() override {
        SelectObject(canvas.dc, old);
        DeleteObject(font);
    }
    Canvas canvas;
    HFONT font;
    HGDIOBJ old;
};

TEST_F(Text, CharacterAndCellHeights) {
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(canvas.dc, &tm));
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16);  // negative height: the character height
    HFONT cell = MakeFont(20);
    SelectObject(canvas.dc, cell);
    GetTextMetrics(canvas.dc, &tm);
    EXPECT_NEAR(tm.tmHeight, 20, 1);  // positive height: the cell height
    SelectObject(canvas.dc, font);
    DeleteObject(cell);
}

TEST_F(Text, MeasuredWidthMatchesTheInkDrawn) {
    const char16_t* samples[] = {u"Mill", u"Übergrößenträger", u"Ça coûte élevé", u"Año niño",
                                 u"Съешь же ещё этих мягких булок"};
    for (const char16_t* s : samples) {
        canvas.Fill(kWhite);
        SIZE size;
        ASSERT_TRUE(GetTextExtentPoint32(canvas.dc, s, -1, &size));
        // The length is counted in UTF-16 units, which for these samples is one per character.
        TextOut(canvas.dc, 10, 10, s, static_cast<int>(std::u16string(s).size()));
        const auto [first, last] = InkColumns(canvas);
        ASSERT_GE(first, 10);
        // The ink ends within the measured advance, give or take the last
        // glyph's overhang.
        EXPECT_LE(last, 10 + size.cx + 1);
        // The lower bound lets the last glyph's ink stop up to 4 pixels before the measured
        // advance ends.
        EXPECT_GE(last, 10 + size.cx - 4);
    }
}

TEST_F(Text, EveryCharacterOfTheShippedLanguagesHasAGlyph) {
    std::u16string all = u"ABCXYZabcxyz0123456789";
    all += u"ÄÖÜäöüß€ÀÂÆÇÈÉÊËÎÏÔŒÙÛŸàâæçèéêëîïôœùûÿÁÍÑÓÚáíñóú¡¿«»";
    // 0x0410 to 0x044F are the basic Cyrillic capital and small letters; Ё, ё and № are added
    // after them.
    for (char16_t c = 0x0410; c <= 0x044F; ++c)
        all += c;
    all += u"Ёё№";
    // The font handle is a platform::Font pointer, which allows glyphs to be looked up directly.
    auto* f = static_cast<platform::Font*>(font);
    for (char16_t c : all) {
        const platform::Glyph& g = f->GlyphFor(c);
        EXPECT_GT(g.advance, 0) << static_cast<int>(c);
        // Both an advance and a non-empty bitmap are required, so a missing glyph cannot pass as a
        // blank.
        EXPECT_GT(g.width * g.height, 0) << static_cast<int>(c);
    }
}

TEST_F(Text, FitCountAndPartialExtents) {
    const std::u16string s = u"abcdefghij";
    int dx[10];
    SIZE size;
    // dx[i] receives the extent of the first i+1 characters, so the last entry equals the whole
    // width.
    ASSERT_TRUE(GetTextExtentExPoint(canvas.dc, s.c_str(), 10, 1000, nullptr, dx, &size));
    EXPECT_EQ(dx[9], size.cx);
    int fit = -1;
    // With the limit exactly dx[4], five characters fit; one pixel less fits four, and a limit of
    // zero fits none.
    GetTextExtentExPoint(canvas.dc, s.c_str(), 10, dx[4], &fit, nullptr, &size);
    EXPECT_EQ(fit, 5);
    GetTextExtentExPoint(canvas.dc, s.c_str(), 10, dx[4] - 1, &fit, nullptr, &size);
    EXPECT_EQ(fit, 4);
    GetTextExtentExPoint(canvas.dc, s.c_str(), 10, 0, &fit, nullptr, &size);
    EXPECT_EQ(fit, 0);
}

TEST_F(Text, WordBreakLayoutOfALongText) {
    const std::u16string text =
        u"The quick brown fox jumps over the lazy dog while the safe stays locked and "
        u"everything inside it remains enciphered.";
    SIZE word;
    GetTextExtentPoint32(canvas.dc, u"enciphered.", -1, &word);
    RECT r{0, 0, 120, 0};
    // DT_CALCRECT only measures: it returns the height and sets r to the laid-out size without
    // drawing.
    const int h =
        DrawText(canvas.dc, text.c_str(), -1, &r, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    TEXTMETRIC tm;
    GetTextMetrics(canvas.dc, &tm);
    EXPECT_EQ(h % tm.tmHeight, 0);
    const int lines = h / tm.tmHeight;
    EXPECT_GE(lines, 5);
    EXPECT_LE(r.right, 120);
    EXPECT_EQ(r.bottom, h);

    // Drawn into that rectangle, no ink leaves it and every line carries ink.
    canvas.Fill(kWhite);
    // The same 120-pixel width as measured, moved to (10,10), so the line count matches the
    // measurement.
    RECT box{10, 10, 130, 10 + h};
    DrawText(canvas.dc, text.c_str(), -1, &box, DT_WORDBREAK | DT_NOPREFIX);
    const auto [first, last] = InkColumns(canvas);
    EXPECT_GE(first, 10);
    EXPECT_LT(last, 131);
    for (int line = 0; line < lines; ++line) {
        bool ink = false;
        // Each band tmHeight tall, starting at y 10, holds one line.
        for (int y = 10 + line * tm.tmHeight; y < 10 + (line + 1) * tm.tmHeight && !ink; ++y)
            for (int x = 0; x < 400 && !ink; ++x)
                ink = canvas.Pixels().GetPixel(x, y) != kWhite;
        EXPECT_TRUE(ink) << "line " << line;
    }
    // One text mark for the whole text, with its words joined by spaces.
    ASSERT_EQ(canvas.Pixels().TextMarks().size(), 1u);
    EXPECT_EQ(canvas.Pixels().TextMarks()[0].text, text);
}

TEST_F(Text, OverlongWordBreaksBetweenCharactersAndLineBreaksAreKept) {
    RECT r{0, 0, 40, 0};
    TEXTMETRIC tm;
    GetTextMetrics(canvas.dc, &tm);
    // At 40 pixels no space break can fit the compound word, so it must be split between
    // characters into at least three lines.
    EXPECT_GE(DrawText(canvas.dc, u"Donaudampfschifffahrt", -1, &r, DT_WORDBREAK | DT_CALCRECT),
              3 * tm.tmHeight);
    EXPECT_LE(r.right, 40);
    RECT two{0, 0, 400, 0};
    EXPECT_EQ(DrawText(canvas.dc, u"a\r\nb", -1, &two, DT_CALCRECT), 2 * tm.tmHeight);
    RECT one{0, 0, 400, 0};
    // DT_SINGLELINE does not break at the CR LF and lays out one line.
    EXPECT_EQ(DrawText(canvas.dc, u"a\r\nb", -1, &one, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
}

TEST_F(Text, CentredTextInsideItsRectangleAndClipped) {
    RECT r{100, 50, 300, 150};
    DrawText(canvas.dc, u"Centre", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    SIZE size;
    GetTextExtentPoint32(canvas.dc, u"Centre", -1, &size);
    const auto [first, last] = InkColumns(canvas);
    // The middle of the ink should sit within 3 pixels of 200, the rectangle's centre.
    EXPECT_NEAR((first + last) / 2, 200, 3);
    // Without DT_NOCLIP nothing is drawn outside the rectangle.
    canvas.Fill(kWhite);
    RECT small{10, 10, 20, 40};
    DrawText(canvas.dc, u"Wide text", -1, &small, DT_SINGLELINE);
    // The rectangle ends at 20, so the ink must stop by column 19.
    EXPECT_LE(InkColumns(canvas).second, 19);
    canvas.Fill(kWhite);
    DrawText(canvas.dc, u"Wide text", -1, &small, DT_SINGLELINE | DT_NOCLIP);
    // With DT_NOCLIP the same text runs past column 30.
    EXPECT_GT(InkColumns(canvas).second, 30);
}

// Each drawn text remembers its whole extent and the box it was given, so a
// text cut by its own rectangle or by the clip shows as one that leaves its box.
TEST_F(Text, MarksKeepTheWholeExtentAndTheBoxGiven) {
    SIZE wide;
    GetTextExtentPoint32(canvas.dc, u"Wide text", -1, &wide);
    struct Case {
        const char* what;
        RECT rect;
        UINT format;
        RECT clip;  // empty: none
        bool fits;
        RECT box;
    };
    const Case cases[] = {
        {"fits its rectangle", {10, 10, 300, 40}, DT_SINGLELINE, {}, true, {10, 10, 300, 40}},
        {"cut by its rectangle", {10, 10, 40, 40}, DT_SINGLELINE, {}, false, {10, 10, 40, 40}},
        {"no clip: the bitmap is its box",
         {10, 10, 40, 40},
         DT_SINGLELINE | DT_NOCLIP,
         {},
         true,
         {0, 0, 400, 200}},
        {"cut by the clip",
         {10, 10, 300, 40},
         DT_SINGLELINE,
         {0, 0, 50, 200},
         false,
         {10, 10, 50, 40}},
    };
    for (const Case& c : cases) {
        // Marks from earlier cases are cleared so that each case sees exactly one.
        canvas.Pixels().TextMarks().clear();
        const int saved = SaveDC(canvas.dc);
        // A zero right edge means no clip; the clip is set inside SaveDC and RestoreDC so the next
        // case starts unclipped.
        if (c.clip.right > 0)
            IntersectClipRect(canvas.dc, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        RECT r = c.rect;
        DrawText(canvas.dc, u"Wide text", -1, &r, c.format);
        RestoreDC(canvas.dc, saved);
        ASSERT_EQ(canvas.Pixels().TextMarks().size(), 1u) << c.what;
        const platform::TextMark& mark = canvas.Pixels().TextMarks()[0];
        // The text is left aligned, so its extent starts at the rectangle's left edge, 10, and
        // spans the measured width.
        EXPECT_EQ(mark.extent.left, 10) << c.what;
        EXPECT_EQ(mark.extent.right, 10 + wide.cx) << c.what;
        // The expected box is the given rectangle, or the whole 400 x 200 bitmap with DT_NOCLIP,
        // or the rectangle cut by the clip: {10,10,300,40} with {0,0,50,200} gives {10,10,50,40}.
        EXPECT_EQ(mark.box.left, c.box.left) << c.what;
        EXPECT_EQ(mark.box.top, c.box.top) << c.what;
        EXPECT_EQ(mark.box.right, c.box.right) << c.what;
        EXPECT_EQ(mark.box.bottom, c.box.bottom) << c.what;
        EXPECT_EQ(mark.extent.right <= mark.box.right, c.fits) << c.what;
    }
}

TEST_F(Text, PrefixUnderlinesUnlessNoPrefix) {
    RECT r{0, 0, 400, 0};
    SIZE plain;
    GetTextExtentPoint32(canvas.dc, u"Save", -1, &plain);
    // With prefix handling the ampersand is not laid out, so the width equals that of Save.
    DrawText(canvas.dc, u"&Save", -1, &r, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(r.right, plain.cx);
    RECT raw{0, 0, 400, 0};
    DrawText(canvas.dc, u"&Save", -1, &raw, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    // With DT_NOPREFIX the ampersand is measured as an ordinary character.
    EXPECT_GT(raw.right, plain.cx);
}

TEST_F(Text, OpaqueModeFillsTheCellWithTheBackgroundColour) {
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    TextOut(canvas.dc, 0, 0, u"ii", 2);
    // Pixel (0,0) lies in the text cell and is expected to carry the background colour.
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0, 0, 255));
}

TEST_F(Text, BoldIsWiderThanRegular) {
    HFONT bold = MakeFont(-16, FW_BOLD);
    SIZE regular, heavy;
    GetTextExtentPoint32(canvas.dc, u"Passport info", -1, &regular);
    SelectObject(canvas.dc, bold);
    GetTextExtentPoint32(canvas.dc, u"Passport info", -1, &heavy);
    SelectObject(canvas.dc, font);
    DeleteObject(bold);
    EXPECT_GT(heavy.cx, regular.cx);
}

TEST(TextDpi, LogPixelsFollowsTheScreenSetting) {
    platform::SetScreenDpi(192);
    HDC dc = CreateCompatibleDC(nullptr);
    // LOGPIXELSY reports the value that was last set.
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 192);
    DeleteDC(dc);
    // Set back to 96 so the change does not carry over to later tests.
    platform::SetScreenDpi(96);
}

}  // namespace
