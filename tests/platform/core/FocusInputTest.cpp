// Focus, activation, capture, stylus and key input, hot keys and paint.
#include "tests/platform/core/WindowTestKit.h"

#include "platform/system/SystemApi.h"

using namespace testkit;

namespace {

class FocusTest : public WindowTest {
protected:
    platform::WindowManager& wm = platform::WindowManager::Instance();
    // Drains the queue with translation, so injected keys also produce WM_CHAR. Queued taps,
    // timers and paints reach their windows here, and tests that inject input call this before
    // reading the log.
    void Pump() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
};

TEST_F(FocusTest, FocusMessagesNameTheOtherWindow) {
    HWND top = TopLevel();
    HWND a = Child(top, 1);
    HWND b = Child(top, 2, RECT{60, 0, 100, 40});
    SetFocus(a);
    // Clearing after the first SetFocus leaves only the messages of the switch from a to b.
    Log().clear();
    // SetFocus returns the window that held the focus before, here a. On each side wParam names
    // the other window.
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(Of(a, WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(Of(a, WM_KILLFOCUS)[0].wParam), b);
    ASSERT_EQ(Of(b, WM_SETFOCUS).size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(Of(b, WM_SETFOCUS)[0].wParam), a);
    EXPECT_EQ(GetFocus(), b);
    // A disabled window cannot take the focus.
    EnableWindow(a, FALSE);
    // A refused SetFocus returns null and leaves b focused.
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(FocusTest, ActivationFlagsForCallsAndTaps) {
    HWND one = TopLevel(u"one");
    // The visible popup created last becomes active, as the next line expects. It spans y 300 to
    // 320, so a tap at y 310 lands on it.
    HWND two = CreateWindowEx(0, u"Probe", u"two", WS_POPUP | WS_VISIBLE, 0, 300, 240, 20, nullptr,
                              nullptr, nullptr, nullptr);
    EXPECT_EQ(GetActiveWindow(), two);
    Log().clear();
    // The switch sends WA_INACTIVE to two and WA_ACTIVE to one, each with lParam naming the other
    // window, and no pump is needed.
    SetActiveWindow(one);
    ASSERT_EQ(Of(two, WM_ACTIVATE).size(), 1u);
    EXPECT_EQ(LOWORD(Of(two, WM_ACTIVATE)[0].wParam), WA_INACTIVE);
    EXPECT_EQ(reinterpret_cast<HWND>(Of(two, WM_ACTIVATE)[0].lParam), one);
    ASSERT_EQ(Of(one, WM_ACTIVATE).size(), 1u);
    EXPECT_EQ(LOWORD(Of(one, WM_ACTIVATE)[0].wParam), WA_ACTIVE);
    EXPECT_EQ(reinterpret_cast<HWND>(Of(one, WM_ACTIVATE)[0].lParam), two);
    // A tap on the inactive window activates it with the click flag, before the tap arrives.
    Log().clear();
    wm.InjectStylus(WM_LBUTTONDOWN, 10, 310);  // below the first window
    wm.InjectStylus(WM_LBUTTONUP, 10, 310);
    // Pumping delivers the tap. Two is activated with WA_CLICKACTIVE rather than WA_ACTIVE.
    Pump();
    ASSERT_EQ(Of(two, WM_ACTIVATE).size(), 1u);
    EXPECT_EQ(LOWORD(Of(two, WM_ACTIVATE)[0].wParam), WA_CLICKACTIVE);
    ASSERT_EQ(Of(two, WM_LBUTTONDOWN).size(), 1u);
    // Screen y 310 minus the window's top at 300 gives 10.
    EXPECT_EQ(GET_Y_LPARAM(Of(two, WM_LBUTTONDOWN)[0].lParam), 10);  // client coordinates
}

TEST_F(FocusTest, AnotherProgramTakesTheForegroundAndGivesItBack) {
    HWND top = TopLevel();
    HWND field = Child(top, 1);
    SetFocus(field);
    Log().clear();
    // Top is deactivated at once, without a pump, its focus is cleared, and lParam names the
    // foreign window.
    wm.ForeignWindowTakesForeground();
    ASSERT_EQ(Of(top, WM_ACTIVATE).size(), 1u);
    EXPECT_EQ(LOWORD(Of(top, WM_ACTIVATE)[0].wParam), WA_INACTIVE);
    HWND foreign = GetForegroundWindow();
    EXPECT_EQ(reinterpret_cast<HWND>(Of(top, WM_ACTIVATE)[0].lParam), foreign);
    DWORD pid = 0;
    GetWindowThreadProcessId(foreign, &pid);
    // The foreign foreground window reports a process id other than this one.
    EXPECT_NE(pid, GetCurrentProcessId());
    RECT r;
    GetWindowRect(foreign, &r);
    EXPECT_EQ(r.right - r.left, 240);  // full width
    EXPECT_EQ(GetFocus(), nullptr);
    // Keys and taps go to the other program meanwhile.
    Log().clear();
    wm.InjectKey(VK_DOWN, true, 0);
    wm.InjectStylus(WM_LBUTTONDOWN, 5, 5);
    Pump();
    EXPECT_TRUE(Of(top, WM_KEYDOWN).empty());
    EXPECT_TRUE(Of(top, WM_LBUTTONDOWN).empty());
    wm.InjectStylus(WM_LBUTTONUP, 5, 5);
    // Leaving gives top WA_ACTIVE and the foreground again, checked without a pump.
    wm.ForeignWindowLeaves();
    ASSERT_EQ(Of(top, WM_ACTIVATE).size(), 1u);
    EXPECT_EQ(LOWORD(Of(top, WM_ACTIVATE)[0].wParam), WA_ACTIVE);
    EXPECT_EQ(GetForegroundWindow(), top);
    EXPECT_EQ(GetFocus(), field);  // the focus comes back where it was
}

TEST_F(FocusTest, CaptureTakesTheStylusUntilReleased) {
    HWND top = TopLevel();
    HWND a = Child(top, 1, RECT{0, 0, 50, 50});
    HWND b = Child(top, 2, RECT{100, 100, 150, 150});
    // The handler takes the capture on press and releases it on lift. Returning false leaves each
    // message to the usual processing.
    Handlers()[a] = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_LBUTTONDOWN)
            SetCapture(h);
        if (m == WM_LBUTTONUP)
            ReleaseCapture();
        return false;
    };
    Log().clear();
    // The press at 10,10 falls inside a, which covers 0,0 to 50,50.
    wm.InjectStylus(WM_LBUTTONDOWN, 10, 10);
    Pump();
    EXPECT_EQ(GetCapture(), a);
    // With the capture held, the move and lift at 120,130 fall inside b but go to a. Because a's
    // origin is 0,0, x stays 120.
    wm.InjectStylus(WM_MOUSEMOVE, 120, 130);
    wm.InjectStylus(WM_LBUTTONUP, 120, 130);
    Pump();
    EXPECT_TRUE(Of(b, WM_MOUSEMOVE).empty());
    ASSERT_EQ(Of(a, WM_MOUSEMOVE).size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(Of(a, WM_MOUSEMOVE)[0].lParam), 120);  // outside, relative to a
    // The ReleaseCapture in a's lift handler sends WM_CAPTURECHANGED with lParam 0, since no
    // window took the capture.
    ASSERT_EQ(Of(a, WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(Of(a, WM_CAPTURECHANGED)[0].lParam, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    // Taking the capture from another window tells that window who took it.
    SetCapture(a);
    Log().clear();
    SetCapture(b);
    ASSERT_EQ(Of(a, WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(Of(a, WM_CAPTURECHANGED)[0].lParam), b);
    // Stylus moves without the stylus down are not delivered.
    ReleaseCapture();
    Log().clear();
    // With the capture released and no press, a move over b at 120,120 is dropped.
    wm.InjectStylus(WM_MOUSEMOVE, 120, 120);
    Pump();
    EXPECT_TRUE(Of(b, WM_MOUSEMOVE).empty());
}

TEST_F(FocusTest, BackKeyGoesToTheActiveWindowsHotKeyOnPressAndRelease) {
    HWND screen = TopLevel(u"screen");
    HWND field = Child(screen, 1);
    SetFocus(field);
    // A MOD_KEYUP registration gets the hot key on release as well as on press. A second
    // registration with the same window and id is refused.
    ASSERT_TRUE(RegisterHotKey(screen, 3, MOD_KEYUP, VK_ESCAPE));
    EXPECT_FALSE(RegisterHotKey(screen, 3, MOD_KEYUP, VK_ESCAPE));
    Log().clear();
    wm.InjectKey(VK_ESCAPE, true, 0);
    wm.InjectKey(VK_ESCAPE, false, 0);
    Pump();
    // The press and the release each give one WM_HOTKEY with id 3 in wParam and VK_ESCAPE in the
    // high word of lParam. Only the release carries MOD_KEYUP in the low word, and the focused
    // field gets no WM_KEYDOWN.
    const auto hot = Of(screen, WM_HOTKEY);
    ASSERT_EQ(hot.size(), 2u);
    EXPECT_EQ(hot[0].wParam, 3u);
    EXPECT_EQ(HIWORD(hot[0].lParam), VK_ESCAPE);
    EXPECT_EQ(LOWORD(hot[0].lParam) & MOD_KEYUP, 0);
    EXPECT_EQ(LOWORD(hot[1].lParam) & MOD_KEYUP, MOD_KEYUP);
    EXPECT_TRUE(Of(field, WM_KEYDOWN).empty());
    // Another screen in front without a registration gets the plain key.
    HWND other = TopLevel(u"other");
    Log().clear();
    wm.InjectKey(VK_ESCAPE, true, 0);
    Pump();
    EXPECT_TRUE(Of(screen, WM_HOTKEY).empty());
    EXPECT_EQ(Of(other, WM_KEYDOWN).size(), 1u);
    // Gone with its window.
    DestroyWindow(other);
    DestroyWindow(screen);
    // Screen's destruction removed its registration, so unregistering through the stale handle
    // fails.
    EXPECT_FALSE(UnregisterHotKey(screen, 3));
}

TEST_F(FocusTest, TypedKeysBringTheirCharacters) {
    HWND top = TopLevel();
    HWND field = Child(top, 1);
    SetFocus(field);
    Log().clear();
    // A key down carries its character. The key up passes 0 and adds no WM_CHAR.
    wm.InjectKey('A', true, u'a');
    wm.InjectKey('A', false, 0);
    // Key code 0 with a character delivers just the character U+00E9.
    wm.InjectKey(0, true, u'\u00E9');
    wm.InjectKey(VK_RETURN, true, 0);  // a named key: its character comes from translation
    Pump();
    const auto chars = Of(field, WM_CHAR);
    // Three characters arrive in the order injected: 'a', U+00E9 and '\r'.
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].wParam, u'a');
    EXPECT_EQ(chars[1].wParam, 0xE9u);
    EXPECT_EQ(chars[2].wParam, u'\r');
}

TEST_F(FocusTest, SyntheticShiftIsHeldUntilReleased) {
    HWND top = TopLevel();
    HWND field = Child(top, 1);
    SetFocus(field);
    Log().clear();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // The key state changes at the call, before any pump. A negative GetKeyState value means the
    // key is down.
    keybd_event(VK_SHIFT, 0, KEYEVENTF_SILENT, 0);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // The pump then delivers one WM_KEYDOWN and one WM_KEYUP for VK_SHIFT to the focused field.
    Pump();
    ASSERT_EQ(Of(field, WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(Of(field, WM_KEYDOWN)[0].wParam, VK_SHIFT);
    EXPECT_EQ(Of(field, WM_KEYUP).size(), 1u);
}

TEST_F(FocusTest, PaintErasesOncePaintsParentsFirstAndStops) {
    HWND top = TopLevel();
    HWND child = Child(top, 1);
    // Creation paints are drained first, so the log shows only what InvalidateRect causes.
    Pump();
    Log().clear();
    // TRUE asks for an erase. The expected order logs top's WM_ERASEBKGND once, after its
    // WM_PAINT.
    InvalidateRect(top, nullptr, TRUE);
    Pump();
    std::vector<std::pair<HWND, UINT>> order;
    for (const auto& l : Log())
        if (l.message == WM_PAINT || l.message == WM_ERASEBKGND)
            order.emplace_back(l.hwnd, l.message);
    // The parent painted over the child's area, so the child paints after it.
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                         {top, WM_PAINT}, {top, WM_ERASEBKGND}, {child, WM_PAINT}}));
    Log().clear();
    // A second pump logs nothing, so the paints left no invalid area behind.
    Pump();
    EXPECT_TRUE(Log().empty());
    // Invalidating a hidden window paints nothing until it is shown.
    ShowWindow(child, SW_HIDE);
    Pump();
    Log().clear();
    // FALSE skips the erase. The hidden child gets no WM_PAINT until it is shown, then exactly
    // one.
    InvalidateRect(child, nullptr, FALSE);
    Pump();
    EXPECT_TRUE(Of(child, WM_PAINT).empty());
    ShowWindow(child, SW_SHOW);
    Pump();
    EXPECT_EQ(Of(child, WM_PAINT).size(), 1u);
}

TEST_F(FocusTest, ClosingTheActiveWindowActivatesItsOwner) {
    HWND main = TopLevel(u"main");
    // Passing main as the parent of a WS_POPUP makes main the owner, which GetParent reports.
    HWND popup = CreateWindowEx(0, u"Probe", u"popup", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, main,
                                nullptr, nullptr, nullptr);
    EXPECT_EQ(GetActiveWindow(), popup);
    EXPECT_EQ(GetParent(popup), main);  // the owner
    Log().clear();
    // Destroying the active popup gives activation back to main with WA_ACTIVE.
    DestroyWindow(popup);
    EXPECT_EQ(GetActiveWindow(), main);
    ASSERT_EQ(Of(main, WM_ACTIVATE).size(), 1u);
    EXPECT_EQ(LOWORD(Of(main, WM_ACTIVATE)[0].wParam), WA_ACTIVE);
    // Destroying the owner takes its owned windows along.
    HWND owned = CreateWindowEx(0, u"Probe", u"owned", WS_POPUP, 0, 0, 10, 10, main, nullptr,
                                nullptr, nullptr);
    DestroyWindow(main);
    EXPECT_FALSE(IsWindow(owned));
}

TEST_F(FocusTest, SetForegroundWithBitZeroBringsTheLastActivePopup) {
    HWND main = TopLevel(u"main");
    HWND dialog = CreateWindowEx(0, u"Probe", u"dialog", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                                 main, nullptr, nullptr, nullptr);
    HWND other = TopLevel(u"other");
    EXPECT_EQ(GetActiveWindow(), other);
    // Setting bit zero of the handle brings main's last active popup, dialog, to the front instead
    // of main.
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(main) | 1));
    EXPECT_EQ(GetForegroundWindow(), dialog);
    SetForegroundWindow(other);
    // Without the bit, main itself comes to the front even though dialog still exists.
    SetForegroundWindow(main);
    EXPECT_EQ(GetForegroundWindow(), main);
}

}  // namespace
