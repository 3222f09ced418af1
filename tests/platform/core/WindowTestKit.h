// Shared set-up for the window manager tests: a fresh manager and virtual
// clock per test, a recording window class, and an idle handler that runs
// queued actions (or lets time pass to the next timer) whenever the
// message loop has nothing to do.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/window/Dialog.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"

namespace testkit {

struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message any "Probe" window receives, in order.
std::vector<Logged>& Log();
// Per-window overrides: return true and set *result to handle a message.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
std::map<HWND, Handler>& Handlers();

LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Messages of `message` kind logged for `hwnd`.
std::vector<Logged> Of(HWND hwnd, UINT message);

class QueuedIdle : public platform::IdleHandler {
public:
    std::deque<std::function<void()>> actions;
    void OnIdle(int64_t nextTimerMs) override;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HWND TopLevel(const char16_t* title = u"top", DWORD style = WS_POPUP | WS_VISIBLE);
    HWND Child(HWND parent, int id, RECT r = RECT{0, 0, 50, 50});
    // Runs the message loop until WM_QUIT; returns its exit code.
    int RunLoop();
    QueuedIdle idle;
};

}  // namespace testkit
