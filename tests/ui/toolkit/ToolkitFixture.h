// A device of a chosen screen with a fresh device folder (holding the
// installed pictures and packs, or none), a virtual clock, the program's
// resources and a parent window that records what its controls tell it.
// Input queued with Later() is handed over whenever the program waits.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/WindowManager.h"
#include "shell/DeviceProfile.h"

struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class FixtureDevice : public platform::IdleHandler {
public:
    void OnIdle(int64_t nextTimerMs) override;
    std::deque<std::function<void()>> input;
};

// The device is made in the constructor, so that controls held as members
// of a derived fixture are constructed on it.
class ToolkitTest : public ::testing::Test {
protected:
    ToolkitTest();
    ~ToolkitTest() override;

    // Changes the screen (and the profile the toolkit scales by).
    void UseScreen(int width, int height, bool withArt = true);
    platform::WindowManager& Wm() { return platform::WindowManager::Instance(); }
    void Pump();
    void Tap(int x, int y);  // screen coordinates
    void Press(UINT message, int x, int y);
    void Key(UINT vk, char16_t ch = 0);
    void Later(std::function<void()> f) { device.input.push_back(std::move(f)); }
    int Count(UINT message) const;
    std::vector<Heard> Of(UINT message) const;
    std::vector<std::u16string> ScreenTexts();
    bool OnScreen(const std::u16string& text);
    // Screen pixel.
    COLORREF ScreenPixel(int x, int y);

    FixtureDevice device;
    HWND parent = nullptr;
    std::string folder;
    std::unique_ptr<DeviceProfile> profile;

public:
    static std::vector<Heard> heard;
    // What the parent answers to MSG_LIST_BACKGROUND with (fills).
    static COLORREF parentBackground;
};
