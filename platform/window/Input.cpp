// Input from the backend: stylus and keys, hot keys, the simulated other
// program and screen rotation.
#include <algorithm>

#include "platform/window/Window.h"
#include "platform/window/WindowManager.h"

using platform::Window;
using platform::WindowManager;

namespace {

// Only this process's windows count, and proxies and the top bar are excluded. Stylus input
// landing on anything else is dropped.
bool OwnWindow(const Window* w) {
    auto& wm = WindowManager::Instance();
    return w && w->processId == wm.processId && !w->remoteToken && w != wm.topBar;
}

// Scan-code field of key messages whose WM_CHAR is already queued.
constexpr LPARAM kTypedScanCode = 0xFF;

}  // namespace

namespace platform {

// SwallowStylusRelease sets swallowStylusUp. Until the next press, moves are dropped, and the
// release is dropped too but still ends stylusDown.
void WindowManager::InjectStylus(UINT message, int x, int y) {
    cursorPos = POINT{x, y};
    if (message == WM_LBUTTONDOWN) {
        swallowStylusUp = false;
    } else if (swallowStylusUp) {
        if (message == WM_LBUTTONUP) {
            swallowStylusUp = false;
            stylusDown = false;
        }
        return;  // the rest of a press that something already consumed
    }
    // A captured window gets every stylus message without a hit test or enabled check.
    Window* target = capture;
    if (message == WM_LBUTTONDOWN) {
        stylusDown = true;
        if (!target) {
            target = WindowFromPoint(POINT{x, y});
            if (!OwnWindow(target) || !target->IsEnabledChain())
                return;
            Window* top = target->TopLevel();
            // A press activates its top-level as WA_CLICKACTIVE unless that window is
            // WS_EX_NOACTIVATE. The activation handlers may destroy the pressed window.
            if (active != top && !(top->exStyle & WS_EX_NOACTIVATE)) {
                ActivateTopLevel(top, WA_CLICKACTIVE);
                if (!IsLive(target))
                    return;
            }
        }
    } else {
        if (message == WM_LBUTTONUP) {
            // A release with no press before it is dropped, and so is a move while the stylus is
            // up.
            if (!stylusDown)
                return;
            stylusDown = false;
        } else if (!stylusDown) {
            return;  // a stylus does not hover
        }
        if (!target) {
            target = WindowFromPoint(POINT{x, y});
            if (!OwnWindow(target) || !target->IsEnabledChain())
                return;
        }
    }
    if (!IsLive(target))
        return;
    // Coordinates are made relative to the target's screen rectangle. The int16_t cast keeps
    // negative offsets under capture, so -5 becomes 0xFFFB in its 16-bit half.
    const RECT r = target->ScreenRect();
    const WPARAM keys = message == WM_LBUTTONUP ? 0 : MK_LBUTTON;
    Post(target, message, keys,
         MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x - r.left)),
                    static_cast<WORD>(static_cast<int16_t>(y - r.top))));
}

void WindowManager::InjectKey(UINT vk, bool down, char16_t character) {
    // Key state is recorded even when the event is then swallowed or the simulated program has the
    // keys, so GetKeyState stays right.
    if (vk < 256) {
        keyDown[vk] = down;
        const bool swallow = !down && swallowKeyUp[vk];
        swallowKeyUp[vk] = false;
        if (swallow)
            return;
    }
    if (foreign_)
        return;  // the other program has the keys
    // A hot key goes to the registration of the active window, if any.
    for (auto it = hotKeys_.rbegin(); it != hotKeys_.rend(); ++it) {
        // Searching from the end makes the latest registration win. Only windows whose top-level
        // is active qualify, and a matching hot key is not also delivered as a key message.
        if (it->vk != vk || !IsLive(it->hwnd))
            continue;
        if (!active || it->hwnd->TopLevel() != active)
            continue;
        // A release carries MOD_KEYUP added to the registered modifiers, and a press carries them
        // without it.
        const UINT mods = (it->modifiers & ~MOD_KEYUP) | (down ? 0 : MOD_KEYUP);
        Post(it->hwnd, WM_HOTKEY, static_cast<WPARAM>(it->id),
             MAKELPARAM(static_cast<WORD>(mods), static_cast<WORD>(vk)));
        return;
    }
    Window* target = focus ? focus : active;
    if (!target)
        return;
    // The repeat count is 1. A key that has a character gets kTypedScanCode in the scan-code
    // field. A release sets bits 30 and 31, the previous-state and transition flags.
    LPARAM lParam = 1;
    if (character)
        lParam |= kTypedScanCode << 16;
    if (!down)
        lParam |= static_cast<LPARAM>(0xC0000000u);
    Post(target, down ? WM_KEYDOWN : WM_KEYUP, vk, lParam);
    // WM_CHAR follows WM_KEYDOWN on presses only, with repeat count 1.
    if (down && character)
        Post(target, WM_CHAR, character, 1);
}

// While the key is still held, its coming release is marked to be dropped in InjectKey. Otherwise
// the release is already queued and is removed from queue_ instead.
void WindowManager::SwallowKeyRelease(UINT vk) {
    if (vk >= 256)
        return;
    if (keyDown[vk]) {
        swallowKeyUp[vk] = true;
        return;
    }
    // Already released: drop the release from the queue.
    std::erase_if(queue_, [vk](const Posted& p) {
        const MSG& m = p.msg;
        // Every queued WM_KEYUP for vk goes, along with any key-up WM_HOTKEY whose high word is
        // vk.
        if (m.message == WM_KEYUP)
            return m.wParam == vk;
        return m.message == WM_HOTKEY && HIWORD(static_cast<uintptr_t>(m.lParam)) == vk &&
               (LOWORD(static_cast<uintptr_t>(m.lParam)) & MOD_KEYUP);
    });
}

// The same idea for the stylus, except that a release already queued also takes all queued moves
// with it.
void WindowManager::SwallowStylusRelease() {
    if (stylusDown) {
        swallowStylusUp = true;
        return;
    }
    std::erase_if(queue_, [](const Posted& p) {
        return p.msg.message == WM_LBUTTONUP || p.msg.message == WM_MOUSEMOVE;
    });
}

// Swaps width and height, then stretches the top bar and the foreign window to the new size.
void WindowManager::Rotate() {
    SetScreenSize(screenHeight_, screenWidth_);
    if (topBar)
        SetWindowPos(topBar, nullptr, 0, 0, screenWidth_, TopBarHeight(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (foreign_)
        SetWindowPos(foreign_, nullptr, 0, 0, screenWidth_, screenHeight_,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    // A copy is iterated because WM_SETTINGCHANGE handlers may create or destroy top-levels.
    std::vector<Window*> tops = topLevels_;
    for (Window* t : tops)
        if (IsLive(t) && t->processId == processId && t != topBar)
            SendMessage(t, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
}

}  // namespace platform

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey) {
    auto& wm = WindowManager::Instance();
    if (!wm.IsLive(hwnd) || hwnd->remoteToken)
        return FALSE;
    // The same window and id twice is refused. The same key under different ids is accepted, and
    // the latest then wins.
    for (const auto& k : wm.HotKeys())
        if (k.hwnd == hwnd && k.id == id)
            return FALSE;
    wm.HotKeys().push_back({hwnd, id, modifiers, virtualKey});
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
    auto& keys = WindowManager::Instance().HotKeys();
    const auto before = keys.size();
    std::erase_if(keys,
                  [&](const WindowManager::HotKey& k) { return k.hwnd == hwnd && k.id == id; });
    // TRUE only when a registration was actually removed.
    return keys.size() != before ? TRUE : FALSE;
}

int16_t GetKeyState(int virtualKey) {
    auto& wm = WindowManager::Instance();
    // A held key sets the high bit (-32768). No toggle bit is kept, and keys outside 0..255 read
    // as up.
    return virtualKey >= 0 && virtualKey < 256 && wm.keyDown[virtualKey]
               ? static_cast<int16_t>(-32768)
               : 0;
}

int16_t GetAsyncKeyState(int virtualKey) {
    return GetKeyState(virtualKey);
}

void keybd_event(BYTE virtualKey, BYTE, DWORD flags, uintptr_t) {
    // The scan code and extra info are ignored. With no character, no WM_CHAR follows.
    WindowManager::Instance().InjectKey(virtualKey, (flags & KEYEVENTF_KEYUP) == 0, 0);
}

HCURSOR LoadCursor(HINSTANCE, LPCTSTR name) {
    // The name pointer itself serves as the cursor handle.
    return const_cast<char16_t*>(name);
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& wm = WindowManager::Instance();
    HCURSOR old = wm.cursor;
    wm.cursor = cursor;
    return old;
}

HCURSOR GetCursor() {
    return WindowManager::Instance().cursor;
}

// Does nothing.
void MessageBeep(UINT) {}
