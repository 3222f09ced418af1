// Send, post, the loop, quit, timers and subclassing.
#include "tests/platform/core/WindowTestKit.h"

using namespace testkit;

namespace {

class MessageTest : public WindowTest {};

TEST_F(MessageTest, SendInsideSendRunsAtOnceAndReturnsEachResult) {
    HWND a = TopLevel(u"a");
    HWND b = TopLevel(u"b");
    std::vector<std::string> order;
    Handlers()[a] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m == WM_USER) {
            order.push_back("a enters");
            // SendMessage runs b's handler before returning its result, so the nested sends
            // complete inside one another.
            const LRESULT fromB = SendMessage(b, WM_USER + 1, 0, 0);
            order.push_back("a leaves");
            *r = fromB + 1;
            return true;
        }
        if (m == WM_USER + 2) {
            order.push_back("a inner");
            *r = 100;
            return true;
        }
        return false;
    };
    Handlers()[b] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_USER + 1)
            return false;
        order.push_back("b enters");
        *r = SendMessage(a, WM_USER + 2, 0, 0) + 10;
        order.push_back("b leaves");
        return true;
    };
    // Traced: a inner gives 100, b adds 10 for 110, and a adds 1 for 111.
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 111);
    EXPECT_EQ(order, (std::vector<std::string>{"a enters", "b enters", "a inner", "b leaves",
                                               "a leaves"}));
}

TEST_F(MessageTest, PostedMessagesKeepTheirOrderAndQuitComesLast) {
    HWND w = TopLevel();
    std::vector<WPARAM> seen;
    Handlers()[w] = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (m != WM_USER)
            return false;
        seen.push_back(wp);
        if (wp == 1)
            PostMessage(w, WM_USER, 4, 0);  // queued behind 2 and 3
        return true;
    };
    PostMessage(w, WM_USER, 1, 0);
    PostMessage(w, WM_USER, 2, 0);
    PostQuitMessage(7);  // waits until the posted messages are done
    PostMessage(w, WM_USER, 3, 0);
    // RunLoop returns the code given to PostQuitMessage, 7. It returns only after 1 to 4 are
    // handled, though 3 and 4 were posted after the quit.
    EXPECT_EQ(RunLoop(), 7);
    EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2, 3, 4}));
}

TEST_F(MessageTest, PeekRemovesOnlyWhenAskedAndFiltersByRange) {
    HWND w = TopLevel();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);  // creation paints
    // With the queue drained, these two posts are the only messages.
    PostMessage(w, WM_USER, 1, 0);
    PostMessage(w, WM_KEYDOWN, VK_UP, 0);
    // The range filter finds WM_KEYDOWN past the earlier WM_USER. PM_NOREMOVE leaves it queued, so
    // the unfiltered removals return both in posting order and then nothing.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, ReArmingATimerPostponesIt) {
    HWND w = TopLevel();
    std::vector<int64_t> fired;
    Handlers()[w] = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        // Only timer 666 counts. Each firing records the clock, and the second firing ends the
        // loop.
        if (m != WM_TIMER || wp != 666)
            return false;
        fired.push_back(platform::Clock::NowMs());
        if (fired.size() == 2)
            PostQuitMessage(0);
        return true;
    };
    // Traced: timer 1 fires at 800, is killed, and re-arms 666 for 1000 ms. Timer 666 then fires
    // at 800 + 1000 = 1800 and again at 2800.
    SetTimer(w, 666, 1000, nullptr);
    // At 800 ms the user acts: the count-down starts again.
    SetTimer(w, 1, 800, nullptr);
    // The init-capture copies the current handler. Timer 1 is handled here, and everything else
    // reaches the recording handler through inner.
    Handlers()[w] = [&, inner = Handlers()[w]](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
        if (m == WM_TIMER && wp == 1) {
            KillTimer(w, 1);
            SetTimer(w, 666, 1000, nullptr);
            return true;
        }
        return inner(h, m, wp, lp, r);
    };
    RunLoop();
    EXPECT_EQ(fired, (std::vector<int64_t>{1800, 2800}));
}

TEST_F(MessageTest, TenMinutesOfIdleTimePassAtOnce) {
    HWND w = TopLevel();
    int ticks = 0;
    Handlers()[w] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m != WM_TIMER)
            return false;
        ++ticks;
        // Killing the timer before quitting keeps it from firing again.
        KillTimer(w, 666);
        PostQuitMessage(0);
        return true;
    };
    // A ten-minute timer fires once and the clock then reads exactly 600000 ms, so the loop moves
    // the clock to the due time instead of waiting.
    SetTimer(w, 666, 600000, nullptr);
    RunLoop();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(platform::Clock::NowMs(), 600000);
}

TEST_F(MessageTest, KilledTimersAndDestroyedWindowsStaySilent) {
    HWND w = TopLevel();
    HWND gone = TopLevel(u"gone");
    SetTimer(w, 5, 100, nullptr);
    SetTimer(gone, 6, 50, nullptr);
    PostMessage(gone, WM_USER, 0, 0);
    // KillTimer succeeds once and fails for a timer already killed.
    EXPECT_TRUE(KillTimer(w, 5));
    EXPECT_FALSE(KillTimer(w, 5));
    // Gone's pending timer 6 and posted WM_USER must never reach it, and the log is checked for
    // any entry naming it.
    DestroyWindow(gone);
    // Timer 9 is the only live timer, and its firing ends the loop.
    SetTimer(w, 9, 500, nullptr);
    Handlers()[w] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_TIMER)
            PostQuitMessage(0);
        return false;
    };
    Log().clear();
    RunLoop();
    for (const auto& l : Log())
        EXPECT_NE(l.hwnd, gone);
    ASSERT_EQ(Of(w, WM_TIMER).size(), 1u);
    EXPECT_EQ(Of(w, WM_TIMER)[0].wParam, 9u);
}

TEST_F(MessageTest, SubclassingChainsRunOutsideIn) {
    HWND w = TopLevel();
    // The lambdas are turned into plain function pointers with +, so they cannot capture. They
    // reach the order and the saved procedures through these statics, and order is cleared at the
    // start of each run.
    static std::vector<std::string> order;
    static WNDPROC firstSaved = nullptr, secondSaved = nullptr;
    order.clear();
    // SetWindowLong with GWL_WNDPROC returns the procedure it replaces, and each new procedure
    // passes messages to it through CallWindowProc.
    firstSaved = reinterpret_cast<WNDPROC>(SetWindowLong(
        w, GWL_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_USER)
                order.push_back("first");
            return CallWindowProc(firstSaved, h, m, wp, lp) + (m == WM_USER ? 1 : 0);
        })));
    secondSaved = reinterpret_cast<WNDPROC>(SetWindowLong(
        w, GWL_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_USER)
                order.push_back("second");
            // Traced: the handler gives 4, first adds 1 for 5, and second multiplies by 10 for 50.
            // The last procedure installed runs first.
            return CallWindowProc(secondSaved, h, m, wp, lp) * (m == WM_USER ? 10 : 1);
        })));
    EXPECT_EQ(firstSaved, &ProbeProc);
    Handlers()[w] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_USER)
            return false;
        order.push_back("original");
        *r = 4;
        return true;
    };
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 50);
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first", "original"}));
    // Putting the saved procedures back restores the original.
    SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(secondSaved));
    SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(firstSaved));
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 4);
}

TEST_F(MessageTest, CreationParameterUserDataAndDestroyOrder) {
    static void* seenParam = nullptr;
    WNDCLASS wc;
    // The class procedure records lpCreateParams from WM_CREATE and passes every message on to
    // ProbeProc.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_CREATE)
            seenParam = reinterpret_cast<CREATESTRUCT*>(lp)->lpCreateParams;
        return ProbeProc(h, m, wp, lp);
    };
    wc.lpszClassName = u"Creates";
    ASSERT_NE(RegisterClass(&wc), 0);
    int object = 42;
    // The last argument, &object, reaches WM_CREATE as lpCreateParams.
    HWND w = CreateWindowEx(0, u"Creates", u"t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            &object);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(seenParam, &object);
    HWND c = Child(w, 7);
    SetWindowLong(c, GWL_USERDATA, 1234);
    EXPECT_EQ(GetWindowLong(c, GWL_USERDATA), 1234);
    EXPECT_EQ(GetDlgItem(w, 7), c);
    EXPECT_EQ(GetDlgCtrlID(c), 7);
    EXPECT_EQ(GetParent(c), w);
    Log().clear();
    // WM_DESTROY goes to the parent before the child, and WM_NCDESTROY goes to the child before
    // the parent.
    DestroyWindow(w);
    std::vector<std::pair<HWND, UINT>> order;
    for (const auto& l : Log())
        if (l.message == WM_DESTROY || l.message == WM_NCDESTROY)
            order.emplace_back(l.hwnd, l.message);
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                         {w, WM_DESTROY}, {c, WM_DESTROY}, {c, WM_NCDESTROY}, {w, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(IsWindow(c));
    // A stale handle is refused, not followed.
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(c, WM_USER, 0, 0));
    EXPECT_EQ(GetWindowLong(c, GWL_USERDATA), 0);
}

TEST_F(MessageTest, CreateFailsWhenCreationIsRefused) {
    WNDCLASS wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // Returning -1 from WM_CREATE refuses creation, so CreateWindowEx returns null.
        return m == WM_CREATE ? -1 : DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = u"Refuses";
    ASSERT_NE(RegisterClass(&wc), 0);
    EXPECT_EQ(RegisterClass(&wc), 0);  // already registered
    // Class names match regardless of case: "refuses" finds the registered class and so does
    // "REFUSES". Creation still fails because WM_CREATE refuses it.
    EXPECT_EQ(CreateWindowEx(0, u"refuses", u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr,
                             nullptr),
              nullptr);
    EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                             nullptr, nullptr),
              nullptr);
    WNDCLASS info;
    EXPECT_TRUE(GetClassInfo(nullptr, u"REFUSES", &info));
}

}  // namespace
