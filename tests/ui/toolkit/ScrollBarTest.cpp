// The scroll bar on its own, with an owner that applies what it is told.
#include <gtest/gtest.h>

#include "ToolkitFixture.h"
#include "platform/system/Clock.h"
#include "ui/ScrollBar.h"
#include "ui/SkinPack.h"

#include <algorithm>

namespace {

// Bar is a fixture holding a ScrollBar on the test parent, plus an owner model (`offset`,
// `applied`) that moves the position the way a list would.
class Bar : public ToolkitTest {
protected:
    // Passing false rebuilds the screen without the data folder's art first. The bar sits at x 100
    // and is 200 tall, with 1000 in total, a page of 200 and position 0.
    void Make(bool withArt = true) {
        if (!withArt)
            UseScreen(240, 320, false);
        ASSERT_TRUE(bar.Create(parent, 100, 0, 200, WS_CHILD));
        bar.SetScrollState(1000, 200, 0);
        Pump();
    }
    // Applies the bar's page and line notifications as a list would.
    void FollowNotifications(int line, int page) {
        // `applied` counts the notifications already acted on. The first `applied` events are
        // skipped, so each call only acts on what arrived since the last call.
        for (const Heard& h : Of(WM_VSCROLL)) {
            if (applied-- > 0)
                continue;
            int total, pg, pos;
            bar.GetScrollState(&total, &pg, &pos);
            switch (LOWORD(h.wParam)) {
                case SB_PAGEDOWN:
                    // The offset cannot pass total − page, for example 1000 − 200 = 800.
                    offset = std::min(offset + page, total - pg);
                    break;
                case SB_PAGEUP:
                    offset = std::max(offset - page, 0);
                    break;
                case SB_LINEDOWN:
                    offset = std::min(offset + line, total - pg);
                    break;
                default:
                    break;
            }
            // Total and page are passed as 0. The Bar test below expects non-positive total and
            // page to be kept, so only the position changes.
            bar.SetScrollState(0, 0, offset);
        }
        // Marks every WM_VSCROLL heard so far as applied, ready for the next call.
        applied = static_cast<int>(Of(WM_VSCROLL).size());
    }
    std::vector<int> Codes() {
        std::vector<int> out;
        for (const Heard& h : Of(WM_VSCROLL))
            out.push_back(LOWORD(h.wParam));
        return out;
    }
    ScrollBar bar;
    int offset = 0;
    int applied = 0;
};

// A page equal to the total hides the bar, with width 0. A page one smaller shows it.
TEST_F(Bar, PageEqualToTotalHidesTheBarAndOneLessShowsIt) {
    Make();
    bar.SetScrollState(300, 300, 0);
    EXPECT_FALSE(bar.IsShown());
    EXPECT_EQ(bar.BarWidth(), 0);
    bar.SetScrollState(300, 299, 0);
    EXPECT_TRUE(bar.IsShown());
    EXPECT_GT(bar.BarWidth(), 0);
    bar.SetScrollState(0, -4, -1);  // kept
    int total, page, pos;
    bar.GetScrollState(&total, &page, &pos);
    EXPECT_EQ(total, 300);
    EXPECT_EQ(page, 299);
}

TEST_F(Bar, ABarTooShortForItsArrowsIsRefused) {
    ScrollBar tiny;
    // ArrowHeight is read before Create. A height of exactly two arrows is expected to be refused,
    // and one pixel more to be accepted.
    EXPECT_FALSE(tiny.Create(parent, 0, 0, 2 * tiny.ArrowHeight(), WS_CHILD));
    EXPECT_TRUE(tiny.Create(parent, 0, 0, 2 * tiny.ArrowHeight() + 1, WS_CHILD));
}

// On 240 × 320 without art there is no shared pack, arrows are 18 tall and the bar is 15 wide. On
// 480 × 640 the arrows double to 36. With art, the arrow height is expected to equal the height of
// the pack's picture 0.
TEST_F(Bar, PlainAndSkinnedSizesFollowTheScreen) {
    UseScreen(240, 320, false);
    ScrollBar plain;
    ASSERT_TRUE(plain.Create(parent, 0, 0, 200, WS_CHILD));
    EXPECT_EQ(ScrollBar::SharedPack(), nullptr);
    EXPECT_EQ(plain.ArrowHeight(), 18);
    plain.SetScrollState(400, 200, 0);
    EXPECT_EQ(plain.BarWidth(), 15);
    UseScreen(480, 640, false);
    ScrollBar large;
    EXPECT_EQ(large.ArrowHeight(), 36);
    UseScreen(480, 640, true);
    ScrollBar skinned;
    ASSERT_NE(ScrollBar::SharedPack(), nullptr);
    EXPECT_EQ(skinned.ArrowHeight(), ScrollBar::SharedPack()->ImageHeight(0));
}

TEST_F(Bar, PressOnThePageAreaRepeatsUntilTheThumbReachesTheStylus) {
    Make();
    // This press below the thumb is expected to set Pressed to 4 and send page-down steps.
    const int y = bar.Geometry().trackBottom - 3;  // below the thumb, above the down arrow
    Wm().InjectStylus(WM_LBUTTONDOWN, 105, y);
    Pump();
    FollowNotifications(20, 200);
    ASSERT_EQ(bar.Pressed(), 4);
    // Each virtual clock step of kScrollRepeatMs lets the repeat fire. The owner model then moves
    // the thumb, until the thumb covers the stylus and the press ends itself. The 20-step bound
    // stops a press that never ends.
    for (int i = 0; i < 20 && bar.Pressed() != 0; ++i) {
        platform::Clock::Advance(kScrollRepeatMs);
        Pump();
        FollowNotifications(20, 200);
    }
    EXPECT_EQ(bar.Pressed(), 0);  // the press ended by itself
    const auto codes = Codes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    for (size_t i = 0; i + 1 < codes.size(); ++i)
        EXPECT_EQ(codes[i], SB_PAGEDOWN);
    const ScrollGeometry& g = bar.Geometry();
    EXPECT_LE(g.thumbTop, y);
    EXPECT_GE(g.thumbTop + g.thumbLength, y - 1);
    Wm().InjectStylus(WM_LBUTTONUP, 105, y);
    Pump();
    // The press has already ended, so releasing the stylus must add no notification.
    EXPECT_EQ(Count(WM_VSCROLL), static_cast<int>(codes.size()));  // no second end
}

TEST_F(Bar, DraggingAboveTheTrackClampsToPositionZero) {
    Make();
    bar.SetScrollState(1000, 200, 400);
    const ScrollGeometry g = bar.Geometry();
    // Grabbing the thumb's middle is expected to set Pressed to 3 and send nothing yet.
    const int grab = g.thumbTop + g.thumbLength / 2;
    Press(WM_LBUTTONDOWN, 105, grab);
    EXPECT_EQ(bar.Pressed(), 3);
    EXPECT_EQ(Count(WM_VSCROLL), 0);
    // Moving far above the track is expected to report THUMBTRACK at position 0. The thumb stays
    // put until the owner sets a position.
    Press(WM_MOUSEMOVE, 105, -300);
    auto events = Of(WM_VSCROLL);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(LOWORD(events[0].wParam), SB_THUMBTRACK);
    EXPECT_EQ(HIWORD(events[0].wParam), 0);
    EXPECT_EQ(bar.Geometry().thumbTop, g.thumbTop);  // the owner moves it
    // Releasing far below reports THUMBPOSITION at 800 (total 1000 − page 200), then ENDSCROLL,
    // and releases capture.
    Press(WM_LBUTTONUP, 105, 5000);
    events = Of(WM_VSCROLL);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(LOWORD(events[1].wParam), SB_THUMBPOSITION);
    EXPECT_EQ(HIWORD(events[1].wParam), 800);  // dragged to the bottom
    EXPECT_EQ(LOWORD(events[2].wParam), SB_ENDSCROLL);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Bar, ArrowsNotifyLinesAndPositionsStayWithinTheWord) {
    Make();
    // In the 200-tall bar, y 2 and y 198 fall on the up and down arrows. Each tap is expected to
    // give a line code followed by ENDSCROLL.
    Tap(105, 2);
    Tap(105, 198);
    const auto codes = Codes();
    EXPECT_EQ(codes, (std::vector<int>{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL}));
    // HIWORD carries only 16 bits. With a total of 100000 and a page of 2000, positions up to
    // 98000 are possible, and the position is expected to be reported as 32767.
    bar.SetScrollState(100000, 2000, 0);
    heard.clear();
    const ScrollGeometry g = bar.Geometry();
    ASSERT_GT(g.thumbLength, 1);
    Press(WM_LBUTTONDOWN, 105, g.thumbTop + 1);  // the track's first pixel belongs to the arrow
    Press(WM_LBUTTONUP, 105, 1000);
    ASSERT_GE(Of(WM_VSCROLL).size(), 1u);
    EXPECT_EQ(HIWORD(Of(WM_VSCROLL)[0].wParam), 32767);  // never wraps to a negative position
}

}  // namespace
