// A 240 x 320 device with a virtual clock and a parent window that records
// what its controls tell it; input is queued and handed over whenever the
// program waits (as the script runner does).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/window/WindowManager.h"

struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int notifyCode;  // WM_NOTIFY only
};

class Device : public platform::IdleHandler {
public:
    // Runs when the program waits; when nothing is queued, time moves to the
    // next timer, and with no timer either the wait is ended with WM_QUIT.
    void OnIdle(int64_t nextTimerMs) override;
    std::deque<std::function<void()>> input;
    bool ranDry = false;
};

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::WindowManager& Wm() { return platform::WindowManager::Instance(); }
    // Dispatches everything pending, without waiting.
    void Pump();
    void Tap(int x, int y);  // screen coordinates
    void Key(UINT vk, char16_t ch = 0);
    void Type(const std::u16string& text);
    // Queues input for the next wait of a nested loop.
    void Later(std::function<void()> f) { device.input.push_back(std::move(f)); }
    HWND Child(LPCTSTR cls, DWORD style, int x, int y, int w, int h, int id, LPCTSTR text = u"");
    std::u16string TextOf(HWND hwnd);
    // Texts now on the composed screen.
    std::vector<std::u16string> ScreenTexts();
    bool OnScreen(const std::u16string& text);
    int Count(UINT message) const;
    std::vector<UINT> Commands() const;

    Device device;
    HWND parent = nullptr;

public:
    // What the parent heard, and the brush it answers WM_CTLCOLOREDIT with.
    static std::vector<Heard> heard;
    static HBRUSH editBrush;
};
