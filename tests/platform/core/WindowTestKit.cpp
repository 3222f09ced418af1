/*
 * Records every message a Probe window gets, then lets a per-window handler answer it or falls
 * back to DefWindowProc. QueuedIdle keeps the message loop moving when it runs dry: it runs one
 * queued action, or else moves the virtual clock to the next timer, or else fails the test and
 * posts quit. WindowTest::SetUp resets the manager, screen, clock, log and handlers before
 * registering the class, so no test sees another's windows or messages.
 */
#include "tests/platform/core/WindowTestKit.h"

namespace testkit {

std::vector<Logged>& Log() {
    // Function-local static, so it is built on first use.
    static std::vector<Logged> log;
    return log;
}

std::map<HWND, Handler>& Handlers() {
    static std::map<HWND, Handler> handlers;
    return handlers;
}

LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Log().push_back({hwnd, message, wParam, lParam});
    auto it = Handlers().find(hwnd);
    LRESULT result = 0;
    // A handler that returns false leaves the message to DefWindowProc.
    if (it != Handlers().end() && it->second(hwnd, message, wParam, lParam, &result))
        return result;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

std::vector<Logged> Of(HWND hwnd, UINT message) {
    std::vector<Logged> out;
    for (const auto& l : Log())
        if (l.hwnd == hwnd && l.message == message)
            out.push_back(l);
    return out;
}

void QueuedIdle::OnIdle(int64_t nextTimerMs) {
    if (!actions.empty()) {
        auto action = std::move(actions.front());
        actions.pop_front();
        action();
        // Only one action per idle call, so messages it posts are dispatched before the next
        // action runs.
        return;
    }
    const int64_t now = platform::Clock::NowMs();
    if (nextTimerMs > now) {
        // Jumps the clock exactly to the timer's due time, so the timer fires on the next pass.
        platform::Clock::Advance(nextTimerMs - now);
        return;
    }
    ADD_FAILURE() << "the message loop waits with nothing left to happen";
    PostQuitMessage(-99);
}

void WindowTest::SetUp() {
    platform::WindowManager::Instance().Reset();
    platform::WindowManager::Instance().SetScreenSize(240, 320);
    platform::Clock::Reset();
    platform::WindowManager::Instance().SetIdleHandler(&idle);
    Log().clear();
    Handlers().clear();
    WNDCLASS wc;
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = u"Probe";
    ASSERT_NE(RegisterClass(&wc), 0);
}

void WindowTest::TearDown() {
    platform::WindowManager::Instance().SetIdleHandler(nullptr);
    platform::WindowManager::Instance().Reset();
    Handlers().clear();
}

HWND WindowTest::TopLevel(const char16_t* title, DWORD style) {
    return CreateWindowEx(0, u"Probe", title, style, 0, 0, 240, 300, nullptr, nullptr, nullptr,
                          nullptr);
}

HWND WindowTest::Child(HWND parent, int id, RECT r) {
    return CreateWindowEx(0, u"Probe", u"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, parent,
                          reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
}

int WindowTest::RunLoop() {
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // This is the WM_QUIT code, for example -99 after the idle failure.
    return static_cast<int>(msg.wParam);
}

}  // namespace testkit
