// The idle and switch-away lock: the idle timer (window timer 666 on the
// main window), the activation state, and the paint switch that every
// self-drawn screen and control obeys.
//
// One watch lives from the main window's creation to the end of the
// process; screens report user activity (Touch) and activation changes
// (OnAppActivate). The lock sequence itself belongs to the main window,
// which runs it when it receives WM_TIMER 666.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/Types.h"

class SettingsStore;

// Process-wide: while false, every self-drawn screen and control returns
// from its paint handler at once without drawing. Initially true.
extern bool contentVisible;

// Window timer id of the idle lock.
constexpr UINT kIdleLockTimer = 666;

class ActivityWatch {
public:
    static constexpr int kLockTimeCount = 8;
    // Idle times in milliseconds by lock index; 0 means no idle lock.
    static constexpr DWORD kLockTimes[kLockTimeCount] = {0,      30000,  60000,  120000,
                                                         180000, 240000, 300000, 600000};
    static constexpr int kDefaultLockIndex = 2;

    // settings (borrowed, may be null) keeps the choice as "delay".
    explicit ActivityWatch(SettingsStore* settings = nullptr) : settings_(settings) {}
    virtual ~ActivityWatch() = default;

    // Remembers the focused window and arms the idle timer on window;
    // index -1 keeps the chosen lock index. False for an index out of range
    // or when no index has been chosen.
    bool Start(HWND timerWindow, int index);
    // Stops the timer; false when Start has not run.
    bool Stop();
    // User activity: remembers the focus and restarts the idle count-down.
    // False when no idle time has been chosen.
    virtual bool Touch();
    // Reads "delay"; false when missing. A stored index outside the table
    // disables the idle lock.
    bool LoadLockIndex();
    // Chooses and stores index; false (nothing changes) when out of range.
    bool SetLockIndex(int index);
    int LockIndex() const { return lockIndex_; }
    HWND SavedFocus() const { return savedFocus_; }
    HWND TimerWindow() const { return timerWindow_; }
    // The idle time of the chosen index; 0 when none.
    DWORD IdleTime() const;
    // The program became active or inactive; true when the lock sequence
    // has just run (synchronously, inside this call).
    virtual bool OnAppActivate(bool active);
    // Runs when another program's full-screen window takes over while the
    // watch runs: the lock on return is certain, so the main window closes
    // the safe right away.
    void SetAwayHandler(std::function<void()> handler) { awayHandler_ = std::move(handler); }

private:
    SettingsStore* settings_;
    int lockIndex_ = -1;
    HWND timerWindow_ = nullptr;
    HWND savedFocus_ = nullptr;
    DWORD foreignProcess_ = 0;
    std::function<void()> awayHandler_;
};

// The program's one watch (borrowed; null until the program sets it).
ActivityWatch* AppActivityWatch();
void SetAppActivityWatch(ActivityWatch* watch);

// Reports user activity to the watch, when there is one.
inline void TouchActivity() {
    if (ActivityWatch* watch = AppActivityWatch())
        watch->Touch();
}
