/*
 * Runs the idle lock's window timer and tracks switches to other programs for the main window.
 * Start arms the timer with the idle time of the lock index chosen through LoadLockIndex or
 * SetLockIndex. Touch re-arms it on activity and Stop kills it. OnAppActivate records the
 * foreground process when the program loses activation and, on its return, fires the lock by
 * sending the timer message itself.
 */
#include "shell/ActivityWatch.h"

#include <string>

#include "platform/system/SystemApi.h"
#include "platform/window/WindowApi.h"
#include "shell/SettingsStore.h"

bool contentVisible = true;

namespace {
ActivityWatch* appWatch = nullptr;
}

ActivityWatch* AppActivityWatch() {
    return appWatch;
}

void SetAppActivityWatch(ActivityWatch* watch) {
    appWatch = watch;
}

DWORD ActivityWatch::IdleTime() const {
    // -1 (never chosen) and a stored value outside the table both give 0, which callers take as no
    // idle lock.
    if (lockIndex_ < 0 || lockIndex_ >= kLockTimeCount)
        return 0;
    return kLockTimes[lockIndex_];
}

bool ActivityWatch::Start(HWND timerWindow, int index) {
    savedFocus_ = GetFocus();
    timerWindow_ = timerWindow;
    if (index >= kLockTimeCount)
        return false;
    if (index != -1)
        lockIndex_ = index;
    else if (lockIndex_ == -1)
        return false;
    // Index 0 gives 0 and so no timer, yet Start still succeeds; index 2 arms a 60000 ms timer.
    if (IdleTime() != 0)
        SetTimer(timerWindow_, kIdleLockTimer, IdleTime(), nullptr);
    return true;
}

bool ActivityWatch::Stop() {
    if (!timerWindow_)
        return false;
    KillTimer(timerWindow_, kIdleLockTimer);
    savedFocus_ = nullptr;
    return true;
}

bool ActivityWatch::Touch() {
    if (lockIndex_ == -1 || lockIndex_ >= kLockTimeCount)
        return false;
    savedFocus_ = GetFocus();
    // SetTimer with the same id replaces the running timer, which restarts the count-down from
    // zero.
    if (timerWindow_ && IdleTime() != 0)
        SetTimer(timerWindow_, kIdleLockTimer, IdleTime(), nullptr);
    return true;
}

bool ActivityWatch::LoadLockIndex() {
    char16_t text[64] = {};
    if (!settings_ || !settings_->ReadString(u"delay", text, 64))
        return false;
    // The text's leading number; 0 when there is none. A value outside the
    // table keeps the idle lock off instead of indexing past it.
    long value = 0;
    // Reading stops at the first non-digit, and the cap keeps value from overflowing before the
    // cast: "3" gives 3 and "x" gives 0.
    for (const char16_t* p = text; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + (*p - u'0');
        if (value > 1000000)
            break;
    }
    lockIndex_ = static_cast<int>(value);
    return true;
}

bool ActivityWatch::SetLockIndex(int index) {
    if (index < 0 || index >= kLockTimeCount)
        return false;
    lockIndex_ = index;
    if (settings_) {
        const std::u16string text(1, static_cast<char16_t>(u'0' + index));
        settings_->WriteString(u"delay", text.c_str());
    }
    return true;
}

bool ActivityWatch::OnAppActivate(bool active) {
    if (active) {
        if (!timerWindow_) {
            contentVisible = true;
            return false;
        }
        Touch();
        // Only a switch to another program, recorded below, locks on return; the lock runs inside
        // SendMessage, before this returns true.
        if (foreignProcess_ != 0 && foreignProcess_ != GetCurrentProcessId()) {
            foreignProcess_ = 0;
            SendMessage(timerWindow_, WM_TIMER, kIdleLockTimer, 0);
            return true;
        }
        return false;
    }
    HWND foreground = GetForegroundWindow();
    RECT outer{}, client{};
    const bool haveOuter = foreground && GetWindowRect(foreground, &outer);
    if (timerWindow_)
        GetClientRect(timerWindow_, &client);
    else
        client = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), 0};
    // A foreground window narrower than the main window's client area counts as not covering it.
    if (!haveOuter || outer.right - outer.left < client.right - client.left) {
        foreignProcess_ = 0;  // a pop-up, a notification or the input panel
        return false;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(foreground, &process);
    foreignProcess_ = process;
    if (timerWindow_)
        Stop();
    if (foreignProcess_ != 0 && foreignProcess_ != GetCurrentProcessId()) {
        contentVisible = false;
        if (timerWindow_ && awayHandler_)
            awayHandler_();
    }
    return false;
}
