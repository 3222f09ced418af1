// The toolkit's arithmetic apart from any window: scrolling, the selection
// slide, the scroll bar's thumb, font sizes and the choice rows.
#include <gtest/gtest.h>

#include "platform/Messages.h"
#include "ui/AppFont.h"
#include "ui/ItemCollection.h"
#include "ui/ListScroll.h"
#include "ui/ScrollGeometry.h"

namespace {

// One scroll request: the scroll-bar code, the thumb position it carries, the current offset, the
// line height, the total content height, the page height and the offset ScrollOffsetFor should
// return.
struct ScrollCase {
    const char* name;
    int code, thumb, offset, line, total, page, expected;
};

TEST(ListScroll, ScrollCodesMoveTheOffset) {
    // With 480 of content in a 200 page the furthest offset is 280. Line down from 232 leaves 48,
    // exactly two lines, so it moves one line to 256; from 240 only 40 is left, so it jumps to
    // 280. Thumb values are clamped into 0 to 280, and content no taller than the page forces 0.
    const ScrollCase cases[] = {
        {"line up", SB_LINEUP, 0, 50, 24, 480, 200, 26},
        {"line up below one line goes to the top", SB_LINEUP, 0, 10, 24, 480, 200, 0},
        {"line down", SB_LINEDOWN, 0, 0, 24, 480, 200, 24},
        {"line down with two lines left goes on by one", SB_LINEDOWN, 0, 232, 24, 480, 200, 256},
        {"line down with less than two lines left jumps to the end", SB_LINEDOWN, 0, 240, 24, 480,
         200, 280},
        {"line down at the end stays", SB_LINEDOWN, 0, 280, 24, 480, 200, 280},
        {"page up", SB_PAGEUP, 0, 250, 24, 480, 200, 50},
        {"page up below one page goes to the top", SB_PAGEUP, 0, 150, 24, 480, 200, 0},
        {"page down", SB_PAGEDOWN, 0, 0, 24, 480, 200, 200},
        {"page down near the end jumps to the end", SB_PAGEDOWN, 0, 100, 24, 480, 200, 280},
        {"thumb track", SB_THUMBTRACK, 123, 0, 24, 480, 200, 123},
        {"thumb position", SB_THUMBPOSITION, 7, 100, 24, 480, 200, 7},
        {"a negative thumb stays at the top", SB_THUMBTRACK, -5, 100, 24, 480, 200, 0},
        {"a thumb past the end stays at the end", SB_THUMBTRACK, 900, 100, 24, 480, 200, 280},
        {"end scroll keeps the offset", SB_ENDSCROLL, 0, 77, 24, 480, 200, 77},
        {"content that fits goes to the top", SB_LINEDOWN, 0, 30, 24, 200, 200, 0},
    };
    for (const ScrollCase& c : cases)
        EXPECT_EQ(ScrollOffsetFor(c.code, c.thumb, c.offset, c.line, c.total, c.page), c.expected)
            << c.name;
}

TEST(ListScroll, EnsureVisibleScrollsOnlyWhenTheRowIsOutside) {
    // The arguments are row top, row height, window height and current offset. The row at 96 ends
    // at 120, so the offset becomes 120 - 100 = 20; the row at 76 ends exactly at 100 and needs no
    // scroll.
    EXPECT_EQ(EnsureVisibleOffset(48, 24, 100, 0), 0);    // inside
    EXPECT_EQ(EnsureVisibleOffset(24, 24, 100, 48), 24);  // above: its top at the window top
    EXPECT_EQ(EnsureVisibleOffset(96, 24, 100, 0), 20);   // below: its bottom at the window bottom
    EXPECT_EQ(EnsureVisibleOffset(76, 24, 100, 0), 0);    // ends just inside
}

TEST(SelectionSlide, TwentyFourPixelRowsMoveInStepsOfThree) {
    // Moving down over a span of 24 with an unchanged height of 24: positions start at 1, climb by
    // 3, and the last frame lands exactly on the full span.
    const auto frames = PlanSlide(true, 24, 48, 24, 24);
    std::vector<int> positions;
    for (const auto& f : frames) {
        positions.push_back(f.position);
        EXPECT_EQ(f.height, 24);
    }
    EXPECT_EQ(positions, (std::vector<int>{1, 4, 7, 10, 13, 16, 19, 22, 24}));
}

TEST(SelectionSlide, MovingUpEndsAtTheUpperRow) {
    std::vector<int> positions;
    for (const auto& f : PlanSlide(false, 24, 48, 24, 24))
        positions.push_back(f.position);
    // Upwards the positions mirror the downward ones, starting at 24 - 1 = 23 and ending at 0.
    EXPECT_EQ(positions, (std::vector<int>{23, 20, 17, 14, 11, 8, 5, 2, 0}));
}

TEST(SelectionSlide, HeightsGrowTowardsTheTargetAndEndOnIt) {
    // 24 to 40 over a span of 24: area 64, step 4, 6 frames, dh = 16 / 6 rounded up = 3.
    const auto frames = PlanSlide(true, 24, 64, 24, 40);
    ASSERT_FALSE(frames.empty());
    // The first frame already adds the rounded-up step, 24 + 3 = 27, and the last lands exactly on
    // 40.
    EXPECT_EQ(frames.front().height, 27);
    EXPECT_EQ(frames.back().height, 40);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_GE(frames[i].height, frames[i - 1].height);
    // A tiny difference still moves by at least one pixel per frame.
    EXPECT_EQ(PlanSlide(true, 240, 264, 24, 25).front().height, 25);
}

TEST(ScrollGeometry, ThumbFollowsPageAndPosition) {
    // A 200-pixel bar with 18-pixel arrows: a track of 164.
    const ScrollGeometry top = LayoutScroll(200, 18, 400, 100, 0);
    EXPECT_EQ(top.trackTop, 18);
    EXPECT_EQ(top.trackBottom, 182);
    EXPECT_EQ(top.thumbLength, 41);  // 100 / 400 x 164
    EXPECT_EQ(top.thumbTop, 18);
    const ScrollGeometry end = LayoutScroll(200, 18, 400, 100, 300);
    EXPECT_EQ(end.thumbTop, 182 - 41);
    const ScrollGeometry half = LayoutScroll(200, 18, 400, 100, 150);
    EXPECT_EQ(half.thumbTop, 18 + 61);  // 150 / 300 x 123 = 61.5
    // Back from the thumb: truncation loses at most a little.
    EXPECT_EQ(PositionFromThumb(half, half.thumbTop, 400, 100), 148);
    EXPECT_EQ(PositionFromThumb(end, end.thumbTop, 400, 100), 300);
    EXPECT_EQ(PositionFromThumb(top, top.trackTop, 400, 100), 0);
}

TEST(ScrollGeometry, ThumbStaysInsideTheTrackForAnOutOfRangePosition) {
    // Position 5000 is far past the maximum of 300, yet the bottom of the thumb still meets the
    // bottom of the track.
    const ScrollGeometry g = LayoutScroll(200, 18, 400, 100, 5000);
    EXPECT_EQ(g.thumbTop + g.thumbLength, g.trackBottom);
    // A bar with no room to move reports position 0 instead of dividing by zero.
    const ScrollGeometry full = LayoutScroll(200, 18, 100, 100, 0);
    EXPECT_EQ(PositionFromThumb(full, full.thumbTop, 100, 100), 0);
}

TEST(AppFont, SizesPerRoleAndScreenWidth) {
    struct Case {
        int role, width, size;
    } cases[] = {
        {1, 480, 26}, {1, 240, 18}, {1, 400, 18},  {1, 401, 26},  {2, 640, 20},
        {3, 480, 22}, {3, 320, 16}, {18, 480, 16}, {18, 176, 16}, {17, 240, 20},
        {8, 240, 14}, {7, 640, 18}, {19, 240, 0},  {-1, 240, 0},
    };
    // Role 1 switches at a width of 400: 400 still gives 18 and 401 gives 26. Roles 19 and -1 give
    // 0.
    for (const Case& c : cases)
        EXPECT_EQ(FontSizeFor(c.role, c.width), c.size) << c.role << " at " << c.width;
}

TEST(AppFont, HeightIsACharacterHeightAtTheWindowsDensity) {
    // The result is size x density / 120, negated: 16 x 96 / 120 = 12.8 gives -12 and 16 x 192 /
    // 120 = 25.6 gives -25. A negative GDI font height asks for the character height.
    EXPECT_EQ(FontHeightFor(16, 96), -12);  // 12.8 truncated
    EXPECT_EQ(FontHeightFor(16, 192), -25);
    EXPECT_EQ(FontHeightFor(20, 120), -20);
    EXPECT_EQ(FontHeightFor(16, 0), 16);  // no window: a cell height
}

class Rows : public ::testing::Test {
protected:
    // Appends one row per text and gives it that text; a null pointer leaves the row's text null.
    void Fill(std::initializer_list<const char16_t*> texts) {
        for (const char16_t* t : texts) {
            ASSERT_TRUE(rows.Append());
            rows.SetText(rows.Count() - 1, t);
        }
    }
    ItemCollection rows;
};

TEST_F(Rows, FindExactIgnoresCaseAndPrefixTakesTheLongestMatch) {
    Fill({u"Deutsch", u"English", u"Español", u"Русский"});
    // Exact search ignores case beyond ASCII too, as the Cyrillic row shows, while a mere prefix
    // such as Engl finds nothing; prefix search matches the start of a row's text.
    EXPECT_EQ(rows.Find(u"english", true), 1);
    EXPECT_EQ(rows.Find(u"РУССКИЙ", true), 3);
    EXPECT_EQ(rows.Find(u"Engl", true), -1);
    EXPECT_EQ(rows.Find(u"esp", false), 2);
    EXPECT_EQ(rows.Find(u"E", false), 1);  // a tie: the first row wins
    EXPECT_EQ(rows.Find(nullptr, false), -1);
}

TEST_F(Rows, SortKeepsTheSelectedRow) {
    Fill({u"pear", u"Apple", nullptr, u"banana"});
    rows.SetValue(0, 7);
    int selected = 0;  // "pear"
    // Sort returns the row count, puts the null text first and orders the rest regardless of case;
    // the selected index and the row value follow pear from 0 to 3.
    EXPECT_EQ(rows.Sort(&selected), 4);
    EXPECT_EQ(rows.Text(0), nullptr);
    EXPECT_EQ(std::u16string(rows.Text(1)), u"Apple");
    EXPECT_EQ(std::u16string(rows.Text(3)), u"pear");
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(rows.Value(3), 7);
}

TEST_F(Rows, OutOfRangeIndexesAreIgnored) {
    Fill({u"one"});
    // Indexes 5, -1, 1, 9 and 4 all lie outside the single row, so these calls change nothing and
    // the reads give null, 0 or false.
    rows.SetFlags(5, 3, 3);
    rows.SetText(-1, u"x");
    EXPECT_EQ(rows.Text(1), nullptr);
    EXPECT_EQ(rows.Value(9), 0);
    EXPECT_FALSE(rows.IsSelectable(4));
    // The second argument picks the flags to change and the third gives their new values: bold is
    // set and the not-selectable flag is cleared.
    rows.SetFlags(0, kItemBold | kItemNotSelectable, kItemBold);
    EXPECT_TRUE(rows.IsBold(0));
    EXPECT_TRUE(rows.IsSelectable(0));
    rows.Remove(0);
    EXPECT_EQ(rows.Count(), 0);
}

}  // namespace
