/*
 * Tests tap-and-hold: a child window of the Holding class calls SHRecognizeGesture on each stylus
 * press and keeps the result in g_result, while the parent counts the GN_CONTEXTMENU notifications
 * it receives. Actions queued with Later lift or move the stylus while the recognizer is waiting,
 * to tell a hold from a tap or a drag.
 */
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "platform/controls/Shell.h"
#include "platform/system/Clock.h"

namespace {

// A child that asks for tap-and-hold on every stylus press, as the lists do.
DWORD g_result = 12345;

// SHRecognizeGesture returns only after a hold, a lift or a move; with SHRG_NOTIFYPARENT the
// parent also gets a WM_NOTIFY on a hold.
LRESULT HoldingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) {
        SHRGINFO info;
        info.hwndClient = hwnd;
        info.ptDown = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        info.dwFlags = SHRG_NOTIFYPARENT;
        g_result = SHRecognizeGesture(&info);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class Gesture : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        WNDCLASS wc;
        wc.lpfnWndProc = HoldingProc;
        wc.lpszClassName = u"Holding";
        RegisterClass(&wc);
        // The child covers (0, 40) to (240, 240), so the presses at (100, 100) reach HoldingProc.
        list = Child(u"Holding", 0, 0, 40, 240, 200, 7);
        // The sentinel is reset before each test so a 0 or GN_CONTEXTMENU shows the recognizer
        // really answered.
        g_result = 12345;
    }
    int ContextMenus() const {
        int n = 0;
        for (const Heard& h : heard)
            n += h.message == WM_NOTIFY && h.notifyCode == GN_CONTEXTMENU;
        return n;
    }
    HWND list = nullptr;
};

TEST_F(Gesture, HoldingTheStylusNotifiesTheParent) {
    const int64_t start = platform::Clock::NowMs();
    Wm().InjectStylus(WM_LBUTTONDOWN, 100, 100);
    Pump();  // nothing else happens: time runs on to the hold
    EXPECT_EQ(g_result, static_cast<DWORD>(GN_CONTEXTMENU));
    EXPECT_EQ(ContextMenus(), 1);
    // The fixture's clock has run on by at least the hold time while the recognizer waited.
    EXPECT_GE(platform::Clock::NowMs() - start, platform::kHoldMs);
    const auto* nm = reinterpret_cast<const NMRGINFO*>(heard.back().lParam);
    (void)nm;  // the record lived only during the notification
    // The stylus is lifted so no press is left over for teardown.
    Wm().InjectStylus(WM_LBUTTONUP, 100, 100);
    Pump();
}

TEST_F(Gesture, LiftingOrMovingFirstIsAPlainTap) {
    Later([this] { Wm().InjectStylus(WM_LBUTTONUP, 100, 100); });
    Wm().InjectStylus(WM_LBUTTONDOWN, 100, 100);
    Pump();
    EXPECT_EQ(g_result, 0u);
    // A move of 30 pixels counts as a drag and ends the recognition without a hold.
    Later([this] { Wm().InjectStylus(WM_MOUSEMOVE, 130, 100); });
    Wm().InjectStylus(WM_LBUTTONDOWN, 100, 100);
    Pump();
    EXPECT_EQ(g_result, 0u);
    Wm().InjectStylus(WM_LBUTTONUP, 130, 100);
    Pump();
    EXPECT_EQ(ContextMenus(), 0);
}

TEST_F(Gesture, SmallTremorStillCountsAsHolding) {
    // A move of two pixels across and one down stays within the tolerance, so the hold still
    // completes.
    Later([this] { Wm().InjectStylus(WM_MOUSEMOVE, 102, 101); });
    Wm().InjectStylus(WM_LBUTTONDOWN, 100, 100);
    Pump();
    EXPECT_EQ(g_result, static_cast<DWORD>(GN_CONTEXTMENU));
    Wm().InjectStylus(WM_LBUTTONUP, 102, 101);
    Pump();
}

}  // namespace
