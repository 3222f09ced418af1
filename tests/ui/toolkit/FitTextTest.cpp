// Cutting texts to a width with "...".
#include <gtest/gtest.h>

#include "platform/gfx/Gdi.h"
#include "ui/FitText.h"

namespace {

// Measures text with the system font in a memory DC. Of builds a rectangle of the given width
// starting at x 10, and Width measures a string in the same DC.
class Fit : public ::testing::Test {
protected:
    void SetUp() override {
        dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
    }
    void TearDown() override { DeleteDC(dc); }
    int Width(const std::u16string& s) {
        SIZE size;
        GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &size);
        return size.cx;
    }
    RECT Of(int width) { return RECT{10, 0, 10 + width, 20}; }
    HDC dc = nullptr;
};

TEST_F(Fit, EmptyAndNullTextsGiveEmpty) {
    EXPECT_EQ(FitText(u"", dc, Of(50)), u"");
    EXPECT_EQ(FitText(nullptr, dc, Of(50)), u"");
    EXPECT_EQ(FitFirstLine(nullptr, dc, Of(50)), u"");
}

TEST_F(Fit, ATextThatFitsExactlyIsUnchanged) {
    const std::u16string text = u"Credit card";
    EXPECT_EQ(FitText(text.c_str(), dc, Of(Width(text))), text);
    // Exactly the measured width keeps the text whole; one pixel less forces a cut.
    EXPECT_NE(FitText(text.c_str(), dc, Of(Width(text) - 1)), text);
}

TEST_F(Fit, ALongTextIsCutWithDotsWithinTheWidth) {
    const std::u16string text = u"Passport information of the whole family";
    for (int width : {30, 60, 90, 120}) {
        // Each cut must end in dots, fit the width, keep the start of the text, and be the longest
        // prefix that does all three.
        const std::u16string out = FitText(text.c_str(), dc, Of(width));
        ASSERT_GE(out.size(), 3u);
        EXPECT_EQ(out.substr(out.size() - 3), u"...") << width;
        EXPECT_LE(Width(out), width) << width;
        EXPECT_EQ(text.compare(0, out.size() - 3, out, 0, out.size() - 3), 0) << width;
        // One more character would not have fitted.
        const std::u16string longer = text.substr(0, out.size() - 2) + u"...";
        EXPECT_GT(Width(longer), width) << width;
    }
}

TEST_F(Fit, AWidthBelowTheDotsGivesTheDotsAlone) {
    // A width narrower than the dots, or a width of zero, still gives the dots rather than an
    // empty string.
    EXPECT_EQ(FitText(u"Bank account", dc, Of(Width(u"...") - 1)), u"...");
    EXPECT_EQ(FitText(u"Bank account", dc, Of(0)), u"...");
}

TEST_F(Fit, ACutNeverSplitsASurrogatePair) {
    // Four characters beyond the 16-bit range sit in the middle, each stored as a high and a low
    // surrogate. Whatever the width, every high surrogate before the trailing dots must still be
    // followed by its low partner.
    const std::u16string text = u"ab\U0001F512\U0001F512\U0001F512\U0001F512cdefgh";
    for (int width = 10; width < 80; width += 3) {
        const std::u16string out = FitText(text.c_str(), dc, Of(width));
        for (size_t i = 0; i + 3 < out.size(); ++i) {
            if (out[i] >= 0xD800 && out[i] <= 0xDBFF) {
                EXPECT_TRUE(out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF);
            }
        }
    }
}

TEST_F(Fit, FirstLineOfATwoLineTextGetsDots) {
    // A text with a line break gets dots after its first line even when that line fits, and the
    // second line is dropped.
    EXPECT_EQ(FitFirstLine(u"Main street 1\r\n12345 Town", dc, Of(200)), u"Main street 1...");
    EXPECT_EQ(FitFirstLine(u"one line", dc, Of(200)), u"one line");
    // A first line that does not fit is cut like any text, dots and all.
    const std::u16string cut =
        FitFirstLine(u"A rather long first line of a note\r\nsecond", dc, Of(60));
    EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
    EXPECT_LE(Width(cut), 60);
}

}  // namespace
