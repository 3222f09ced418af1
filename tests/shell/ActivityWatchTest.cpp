// The activity watch: the stored lock time, the idle timer on the virtual
// clock, and which activation changes lock the safe.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "platform/system/Clock.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"
#include "shell/ActivityWatch.h"
#include "shell/SettingsStore.h"

namespace {

int g_lockTimers = 0;

LRESULT MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kIdleLockTimer) {
        ++g_lockTimers;
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

class ActivityWatchTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        platform::WindowManager::Instance().Reset();
        UseDevice(240, 320, false);
        platform::Clock::Reset();
        platform::Clock::UseVirtual(true);
        ASSERT_TRUE(settings.Open(HKEY_LOCAL_MACHINE, kSettingsKeyPath));
        WNDCLASS wc;
        wc.lpfnWndProc = MainProc;
        wc.lpszClassName = u"WatchMain";
        RegisterClass(&wc);
        main = CreateWindowEx(0, u"WatchMain", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                              nullptr, nullptr);
        SetActiveWindow(main);
        g_lockTimers = 0;
        contentVisible = true;
    }
    void TearDown() override {
        DestroyWindow(main);
        platform::WindowManager::Instance().Reset();
        ShellFixture::TearDown();
    }
    // Lets ms of virtual time pass, delivering the timers that fall due.
    void Pass(int ms) {
        for (int step = 0; step < ms; step += 500) {
            platform::Clock::Advance(500);
            Pump();
        }
    }

    SettingsStore settings;
    HWND main = nullptr;
};

}  // namespace

TEST_F(ActivityWatchTest, StoredLockTimeIsReadSafely) {
    struct Case {
        const char16_t* stored;  // null: no value
        bool found;
        DWORD idle;
    } cases[] = {
        {nullptr, false, 0},     {u"7", true, 600000}, {u"2", true, 60000},        {u"9", true, 0},
        {u"123456789", true, 0}, {u"x", true, 0},      {u"3 apples", true, 120000}};
    for (const Case& c : cases) {
        settings.DeleteValue(u"delay");
        if (c.stored)
            settings.WriteString(u"delay", c.stored);
        ActivityWatch watch(&settings);
        EXPECT_EQ(watch.LoadLockIndex(), c.found) << (c.stored ? "stored" : "missing");
        EXPECT_EQ(watch.IdleTime(), c.idle);
    }
}

TEST_F(ActivityWatchTest, ChoiceIsStoredAndOutOfRangeChangesNothing) {
    ActivityWatch watch(&settings);
    EXPECT_FALSE(watch.Start(main, -1));  // nothing chosen yet
    EXPECT_TRUE(watch.SetLockIndex(7));
    EXPECT_FALSE(watch.SetLockIndex(8));
    EXPECT_FALSE(watch.SetLockIndex(-2));
    EXPECT_EQ(watch.LockIndex(), 7);
    char16_t text[64] = {};
    ASSERT_TRUE(settings.ReadString(u"delay", text, 64));
    EXPECT_EQ(std::u16string(text), u"7");
}

TEST_F(ActivityWatchTest, IdleTimerFiresAfterTheChosenTimeAndTouchPostponesIt) {
    ActivityWatch watch(&settings);
    watch.SetLockIndex(1);  // 30 seconds
    ASSERT_TRUE(watch.Start(main, -1));
    Pass(20000);
    watch.Touch();
    Pass(20000);
    EXPECT_EQ(g_lockTimers, 0);
    Pass(11000);
    EXPECT_EQ(g_lockTimers, 1);
    // "Never": no timer at all.
    watch.Stop();
    g_lockTimers = 0;
    watch.SetLockIndex(0);
    watch.Touch();
    Pass(700000);
    EXPECT_EQ(g_lockTimers, 0);
}

TEST_F(ActivityWatchTest, ReturningFromAnotherProgramLocksButANarrowPopupDoesNot) {
    ActivityWatch watch(&settings);
    watch.SetLockIndex(0);
    ASSERT_TRUE(watch.Start(main, -1));

    // A narrow pop-up of the program itself takes the activation.
    HWND popup = CreateWindowEx(0, u"WatchMain", u"", WS_VISIBLE | WS_POPUP, 20, 60, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
    SetActiveWindow(popup);
    EXPECT_FALSE(watch.OnAppActivate(false));
    EXPECT_TRUE(contentVisible);
    SetActiveWindow(main);
    EXPECT_FALSE(watch.OnAppActivate(true));
    EXPECT_EQ(g_lockTimers, 0);
    DestroyWindow(popup);

    // Another program's full-screen window: content hidden at once, locked on return.
    platform::WindowManager::Instance().ForeignWindowTakesForeground();
    EXPECT_FALSE(watch.OnAppActivate(false));
    EXPECT_FALSE(contentVisible);
    platform::WindowManager::Instance().ForeignWindowLeaves();
    EXPECT_TRUE(watch.OnAppActivate(true));
    EXPECT_EQ(g_lockTimers, 1);
}
