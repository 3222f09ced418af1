// Keyboard focus, activation, the foreground window and mouse capture.
#include "platform/gfx/Gdi.h"
#include "platform/window/InstanceLink.h"
#include "platform/window/Window.h"
#include "platform/window/WindowManager.h"

using platform::Window;
using platform::WindowManager;

namespace {

// Tests whether w is root or lies under it. The walk climbs parent links only while the current
// window is a child, so it stops at the first non-child window. For example, button -> dialog is
// checked and then the walk ends, and an owned popup never reaches its owner.
bool Inside(Window* root, Window* w) {
    for (; w; w = w->IsChild() ? w->parent : nullptr)
        if (w == root)
            return true;
    return false;
}

// The simulated other program: a grey screen that says what it is.
LRESULT ForeignProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only painting is handled here, and every other message goes to DefWindowProc.
    if (message != WM_PAINT)
        return DefWindowProc(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    if (HDC dc = BeginPaint(hwnd, &ps)) {
        RECT r;
        GetClientRect(hwnd, &r);
        // The brush is needed only for this fill and is deleted at once. The text is then drawn
        // white with a transparent background over the grey.
        HBRUSH brush = CreateSolidBrush(RGB(96, 96, 96));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        DrawText(dc, u"Another program", -1, &r,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

}  // namespace

namespace platform {

// Stores the new focus before sending any message. A WM_KILLFOCUS handler may then call SetFocus
// itself and see a consistent state. A move to the window that already has focus sends nothing.
void WindowManager::ChangeFocus(Window* to) {
    Window* old = focus;
    if (old == to)
        return;
    focus = to;
    // Remembers the window inside its top-level so that ActivateTopLevel can hand focus back to it
    // later.
    if (to)
        to->TopLevel()->lastFocus = to;
    if (old && IsLive(old))
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    // WM_SETFOCUS is skipped when the WM_KILLFOCUS handler already moved focus elsewhere or
    // destroyed `to`. The wParam names the old window only while it still exists.
    if (focus == to && to && IsLive(to))
        SendMessage(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(IsLive(old) ? old : nullptr), 0);
}

// Runs in this order: save the old top-level's focused descendant, switch `active`, repaint the
// top bar, raise, deactivate the old window, activate the new one, then settle focus. Each
// SendMessage runs handlers that may activate another window or destroy this one.
void WindowManager::ActivateTopLevel(Window* top, WORD how) {
    if (!top || !IsLive(top) || top == active)
        return;
    Window* old = active;
    if (old && IsLive(old) && focus && Inside(old, focus))
        old->lastFocus = focus;
    active = top;
    if (topBar)
        InvalidateClient(topBar, nullptr, true);  // it shows the active title
    BringToTop(top);
    if (old && IsLive(old))
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(top));
    // A handler of the deactivation may have activated something else or destroyed top, and the
    // remaining steps would then undo its work.
    if (active != top || !IsLive(top))
        return;
    SendMessage(top, WM_ACTIVATE, MAKEWPARAM(how, 0),
                reinterpret_cast<LPARAM>(old && IsLive(old) ? old : nullptr));
    if (active != top || !IsLive(top))
        return;
    // Focus already inside top is kept. Otherwise lastFocus is used if it still exists, lies
    // inside top, is visible and enabled, and failing that top itself gets focus.
    if (!focus || !Inside(top, focus)) {
        Window* restore = top->lastFocus;
        if (!restore || !IsLive(restore) || !Inside(top, restore) ||
            !restore->IsVisibleOnScreen() || !restore->IsEnabledChain())
            restore = top;
        ChangeFocus(restore);
    }
}

// Creates the full-screen topmost popup once, with the other process's id. A second call while it
// exists does nothing.
void WindowManager::ForeignWindowTakesForeground() {
    if (foreign_)
        return;
    Window* w = NewWindow();
    w->processId = foreignProcessId;
    w->style = WS_POPUP | WS_VISIBLE;
    w->exStyle = WS_EX_TOPMOST;
    w->rect = RECT{0, 0, screenWidth_, screenHeight_};
    w->text = u"Another program";
    w->proc = ForeignProc;
    foreign_ = w;
    BringToTop(w);
    EnsureSurface(w);
    // The focused window is saved so that the later ActivateTopLevel on return can give focus back
    // to it.
    Window* old = active;
    if (old && focus && Inside(old, focus))
        old->lastFocus = focus;
    active = nullptr;
    if (old && IsLive(old))
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(w));
    // The WM_ACTIVATE handler may already have run ForeignWindowLeaves. Only if w is still in
    // front are focus dropped and the return target recorded.
    if (foreign_ == w) {
        ChangeFocus(nullptr);
        foreignReturnTo_ = old;
    }
}

// Removes the simulated program, marks the screen for redrawing and activates the window it
// covered.
void WindowManager::ForeignWindowLeaves() {
    Window* w = foreign_;
    if (!w)
        return;
    // Cleared before freeing, so anything that runs during FreeWindow sees no foreign window.
    foreign_ = nullptr;
    FreeWindow(w);
    screenDirty_ = true;
    Window* back = foreignReturnTo_;
    foreignReturnTo_ = nullptr;
    // The fallback searches topLevels_ from its end. It takes the first visible, enabled,
    // activatable window of this process that is not a proxy.
    if (!back || !IsLive(back) || !(back->style & WS_VISIBLE) || (back->style & WS_DISABLED)) {
        back = nullptr;
        for (auto it = topLevels_.rbegin(); it != topLevels_.rend(); ++it) {
            Window* t = *it;
            if ((t->style & WS_VISIBLE) && !(t->style & WS_DISABLED) &&
                !(t->exStyle & WS_EX_NOACTIVATE) && t->processId == processId && !t->remoteToken) {
                back = t;
                break;
            }
        }
    }
    if (back)
        ActivateTopLevel(back, WA_ACTIVE);
}

}  // namespace platform

// A null handle only clears focus. Proxies, other processes' windows and windows with a disabled
// ancestor are refused with nullptr.
HWND SetFocus(HWND hwnd) {
    auto& wm = WindowManager::Instance();
    Window* old = wm.focus;
    if (!hwnd) {
        wm.ChangeFocus(nullptr);
        return old;
    }
    Window* w = wm.Live(hwnd);
    if (!w || w->remoteToken || w->processId != wm.processId || !w->IsEnabledChain())
        return nullptr;
    Window* top = w->TopLevel();
    // Storing w as lastFocus first makes ActivateTopLevel focus w rather than the old saved
    // window. While the foreign window is in front, focus moves without activation.
    if (wm.active != top && !wm.ForeignInFront()) {
        top->lastFocus = w;
        wm.ActivateTopLevel(top, WA_ACTIVE);
    }
    // Activation handlers may have destroyed w.
    if (wm.IsLive(w))
        wm.ChangeFocus(w);
    return old;
}

HWND GetFocus() {
    return WindowManager::Instance().focus;
}

// Any window of this process, a child included, activates its top-level. Unlike SetFocus, the
// enabled state is not checked here.
HWND SetActiveWindow(HWND hwnd) {
    auto& wm = WindowManager::Instance();
    Window* old = wm.active;
    Window* w = wm.Live(hwnd);
    if (!w || w->remoteToken || w->processId != wm.processId)
        return nullptr;
    wm.ActivateTopLevel(w->TopLevel(), WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() {
    return WindowManager::Instance().active;
}

// Bit 0 of the handle is a flag asking for the target's last active popup, and it is masked off
// before lookup. A proxy passes the flag on to its own copy.
BOOL SetForegroundWindow(HWND hwnd) {
    auto& wm = WindowManager::Instance();
    const bool lastActivePopup = (reinterpret_cast<uintptr_t>(hwnd) & 1) != 0;
    Window* w = wm.Live(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(hwnd) & ~uintptr_t{1}));
    if (!w)
        return FALSE;
    if (w->remoteToken)
        return platform::InstanceLink::ForegroundRemote(w, lastActivePopup);
    if (w->processId != wm.processId)
        return FALSE;
    Window* target = w->TopLevel();
    // Scans from the end for the first visible, enabled top-level whose owner chain reaches the
    // target at any depth. If none matches, the target itself is kept.
    if (lastActivePopup) {
        // The topmost usable window that the target owns, directly or not.
        auto& tops = wm.TopLevels();
        for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
            Window* t = *it;
            if (!(t->style & WS_VISIBLE) || (t->style & WS_DISABLED))
                continue;
            bool owned = false;
            for (Window* o = t->owner; o; o = o->owner)
                if (o == target)
                    owned = true;
            if (owned) {
                target = t;
                break;
            }
        }
    }
    // The foreign window leaves first, and that may activate its own return window. The requested
    // target is activated after it, so the target wins.
    if (wm.ForeignInFront())
        wm.ForeignWindowLeaves();
    wm.ActivateTopLevel(target, WA_ACTIVE);
    if (wm.onForeground)
        wm.onForeground();
    return TRUE;
}

HWND GetForegroundWindow() {
    auto& wm = WindowManager::Instance();
    // While the simulated program exists, it is the foreground window.
    return wm.foreign_ ? wm.foreign_ : wm.active;
}

HWND SetCapture(HWND hwnd) {
    auto& wm = WindowManager::Instance();
    Window* old = wm.capture;
    Window* w = wm.Live(hwnd);
    // A proxy or dead handle leaves the capture unchanged and returns the current capture. No
    // process check is made.
    if (!w || w->remoteToken)
        return old;
    wm.capture = w;
    // The window losing capture learns who took it. Setting the same window again sends nothing.
    if (old && old != w && wm.IsLive(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(w));
    return old;
}

BOOL ReleaseCapture() {
    auto& wm = WindowManager::Instance();
    Window* old = wm.capture;
    wm.capture = nullptr;
    // lParam 0 tells the old window that no one holds the capture now. TRUE is returned even when
    // nothing was captured.
    if (old && wm.IsLive(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    return WindowManager::Instance().capture;
}
