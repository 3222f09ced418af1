// The state behind the window calls: live windows, classes, the message
// queue, timers, focus, activation, capture, hot keys and the screen.
//
// One instance per process (Instance()). Backends feed input through the
// Inject* operations and show the screen that Compose() builds; tests may
// Reset() it between cases. Not thread-safe: everything runs on the one UI
// thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/Types.h"
#include "platform/window/WindowApi.h"

namespace platform {

class Bitmap;
class Window;

struct WindowClass {
    std::u16string name;  // compared without regard to case
    WNDCLASS info;
};

// What the message loop asks of the backend when nothing is ready: wait for
// input, move time on, or end the process. `nextTimerMs` is the tick count
// at which the earliest timer falls due (-1: none).
class IdleHandler {
public:
    virtual ~IdleHandler() = default;
    virtual void OnIdle(int64_t nextTimerMs) = 0;
};

class WindowManager {
public:
    static WindowManager& Instance();

    // Forgets every window, class, message, timer and hot key (tests).
    void Reset();

    // ---- Screen -------------------------------------------------------
    // The device screen, composed of the visible top-level windows; its
    // size follows SetScreenSize.
    void SetScreenSize(int width, int height);
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    // Builds the screen image (pixels and drawn texts) from the windows.
    Bitmap* Compose();
    Bitmap* Screen() { return screen_.get(); }
    bool ScreenDirty() const { return screenDirty_; }
    void MarkScreenDirty() { screenDirty_ = true; }
    // The work area below the top bar: what full-screen windows cover.
    RECT WorkArea() const;
    int TopBarHeight() const;

    void SetIdleHandler(IdleHandler* handler) { idle_ = handler; }
    IdleHandler* Idle() const { return idle_; }

    // ---- Input from the backend (screen coordinates) --------------------
    void InjectStylus(UINT message, int x, int y);
    // Key press or release; `character` (0: none) is queued as WM_CHAR
    // after the key-down for keys that type text.
    void InjectKey(UINT virtualKey, bool down, char16_t character);
    // Another program's full-screen window takes the foreground / leaves.
    void ForeignWindowTakesForeground();
    void ForeignWindowLeaves();
    bool ForeignInFront() const { return foreign_ != nullptr; }
    // The screen turns: width and height swap; windows hear WM_SETTINGCHANGE.
    void Rotate();
    // The press of the key (or of the stylus) was consumed, e.g. by a menu
    // that it closed: its release, queued or still to come, reaches nobody.
    void SwallowKeyRelease(UINT virtualKey);
    void SwallowStylusRelease();

    // ---- Internals shared by the window calls -------------------------
    bool IsLive(const Window* w) const { return w && live_.count(const_cast<Window*>(w)) != 0; }
    Window* Live(HWND h) const { return IsLive(h) ? h : nullptr; }
    const WindowClass* FindClass(const std::u16string& name) const;
    std::map<std::u16string, std::unique_ptr<WindowClass>>& Classes() { return classes_; }

    Window* NewWindow();
    void FreeWindow(Window* w);
    std::vector<Window*>& TopLevels() { return topLevels_; }  // z-order, last is topmost
    void BringToTop(Window* w);
    void RemoveTopLevel(Window* w);
    void EnsureSurface(Window* top);

    // Posted messages.
    struct Posted {
        MSG msg;
        bool charFollows = false;  // typed key: its WM_CHAR is already queued
    };
    void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool front = false);
    std::deque<Posted>& Queue() { return queue_; }
    bool quitPosted = false;
    int quitCode = 0;
    MSG lastMessage;
    bool TakeMessage(MSG* msg, HWND filter, UINT min, UINT max, bool remove);

    // Timers.
    struct Timer {
        HWND hwnd;
        UINT_PTR id;
        UINT elapse;
        TIMERPROC proc;
        int64_t due;
    };
    std::vector<Timer>& Timers() { return timers_; }
    int64_t NextTimerDue() const;
    UINT_PTR nextThreadTimerId = 0x7F00;

    // Focus, activation, capture.
    Window* focus = nullptr;
    Window* active = nullptr;
    Window* capture = nullptr;
    Window* foreign_ = nullptr;          // the simulated other program's window
    Window* topBar = nullptr;            // the shell's bar across the top of the screen
    Window* foreignReturnTo_ = nullptr;  // active before the other program came
    // Called when the program brings itself to the front (the backend raises its window).
    std::function<void()> onForeground;
    bool stylusDown = false;
    void ActivateTopLevel(Window* top, WORD how);
    void ChangeFocus(Window* to);
    void ForgetWindow(Window* w);  // clears every reference before freeing

    // Hot keys.
    struct HotKey {
        HWND hwnd;
        int id;
        UINT modifiers;
        UINT vk;
    };
    std::vector<HotKey>& HotKeys() { return hotKeys_; }

    // Paint bookkeeping: the first window in paint order that needs it.
    Window* FindWindowToPaint(HWND filter) const;
    void InvalidateClient(Window* w, const RECT* rect, bool erase);
    void InvalidateBeneath(Window* w);  // after it hides or moves

    bool keyDown[256] = {};       // keys held now, by virtual key
    bool swallowKeyUp[256] = {};  // releases to drop (SwallowKeyRelease)
    bool swallowStylusUp = false;
    HCURSOR cursor = nullptr;
    POINT cursorPos;  // where the stylus was last
    uint32_t processId = 0;
    uint32_t foreignProcessId = 0;

private:
    WindowManager();

    int screenWidth_ = 240;
    int screenHeight_ = 320;
    std::unique_ptr<Bitmap> screen_;
    bool screenDirty_ = true;
    IdleHandler* idle_ = nullptr;
    std::unordered_set<Window*> live_;
    std::map<std::u16string, std::unique_ptr<WindowClass>> classes_;
    std::vector<Window*> topLevels_;
    std::deque<Posted> queue_;
    std::vector<Timer> timers_;
    std::vector<HotKey> hotKeys_;
};

// Case-insensitive key for class names.
std::u16string FoldCase(const std::u16string& s);
std::u16string ToU16(LPCTSTR s);  // null gives an empty string

// Rectangle helpers.
bool RectEmpty(const RECT& r);
RECT RectIntersect(const RECT& a, const RECT& b);
RECT RectUnion(const RECT& a, const RECT& b);  // empty operands ignored
RECT RectOffset(const RECT& r, int dx, int dy);
bool RectContains(const RECT& r, int x, int y);

}  // namespace platform
