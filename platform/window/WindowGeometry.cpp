// Positions, sizes, visibility and enabling.
#include <algorithm>

#include "platform/window/Window.h"
#include "platform/window/WindowManager.h"

using platform::Window;
using platform::WindowManager;

// Reads and changes window geometry, z-order, visibility and enabled state on WindowManager's
// Window records. A child's rect is relative to its parent's client area and a top-level's is in
// screen terms, as WindowFromPoint relies on. SetWindowPos does the moving: MoveWindow and
// BringWindowToTop call it, and it invalidates old and new areas, reorders siblings, shows or
// hides through ShowWindow, may activate, and ends with WM_WINDOWPOSCHANGED. ShowWindow and
// EnableWindow move activation, focus and capture off hidden or disabled windows. GetWindowRect
// returns the screen rectangle.
BOOL GetWindowRect(HWND hwnd, RECT* out) {
    Window* w = WindowManager::Instance().Live(hwnd);
    if (!w || !out)
        return FALSE;
    *out = w->ScreenRect();
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* out) {
    Window* w = WindowManager::Instance().Live(hwnd);
    if (!w || !out)
        return FALSE;
    *out = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    Window* w = WindowManager::Instance().Live(hwnd);
    if (!w || !point)
        return FALSE;
    const RECT r = w->ScreenRect();
    // Adds the window's screen origin; ScreenToClient subtracts the same offset, so the two undo
    // each other.
    point->x += r.left;
    point->y += r.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    Window* w = WindowManager::Instance().Live(hwnd);
    if (!w || !point)
        return FALSE;
    const RECT r = w->ScreenRect();
    point->x -= r.left;
    point->y -= r.top;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    auto& wm = WindowManager::Instance();
    POINT a{0, 0}, b{0, 0};
    // A null handle stands for the screen, with origin 0,0.
    if (from) {
        if (!wm.IsLive(from))
            return 0;
        const RECT r = from->ScreenRect();
        a = POINT{r.left, r.top};
    }
    if (to) {
        if (!wm.IsLive(to))
            return 0;
        const RECT r = to->ScreenRect();
        b = POINT{r.left, r.top};
    }
    // With from at screen 100,50 and to at 20,10 the offset is dx 80, dy 40.
    const int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Both offsets are packed as 16-bit words, so negative offsets appear in two's complement.
    return MAKELPARAM(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    auto& wm = WindowManager::Instance();
    Window* w = wm.Live(hwnd);
    if (!w || w->remoteToken)
        return FALSE;
    const RECT old = w->rect;
    RECT next = old;
    // A move keeps the old width and height; a size is measured from the possibly new origin and
    // clamped at zero.
    if (!(flags & SWP_NOMOVE))
        next = RECT{x, y, x + (old.right - old.left), y + (old.bottom - old.top)};
    if (!(flags & SWP_NOSIZE)) {
        next.right = next.left + std::max(0, width);
        next.bottom = next.top + std::max(0, height);
    }
    const bool moved = next.left != old.left || next.top != old.top;
    const bool sized = next.right - next.left != old.right - old.left ||
                       next.bottom - next.top != old.bottom - old.top;
    // The area beneath is invalidated only if visible, then the new client; top-levels also get
    // EnsureSurface for the new rect.
    if (moved || sized) {
        if (w->style & WS_VISIBLE)
            wm.InvalidateBeneath(w);
        w->rect = next;
        if (!w->IsChild())
            wm.EnsureSurface(w);
        wm.InvalidateClient(w, nullptr, true);
    }
    if (!(flags & SWP_NOZORDER)) {
        // HWND_TOPMOST and HWND_NOTOPMOST only toggle WS_EX_TOPMOST; any insertAfter, HWND_TOP
        // included, raises the window to the top of its siblings.
        if (insertAfter == HWND_TOPMOST)
            w->exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST)
            w->exStyle &= ~WS_EX_TOPMOST;
        // A child goes to the end of its parent's children, the topmost place.
        if (w->IsChild()) {
            auto& siblings = w->parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
            siblings.push_back(w);
            wm.InvalidateClient(w, nullptr, true);
        } else {
            wm.BringToTop(w);
        }
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    // ShowWindow handlers may have destroyed the window, so liveness is checked before w is
    // touched again.
    if (!wm.IsLive(w))
        return TRUE;
    // Activation needs a visible, local, activatable top-level that is not already active, with
    // its z-order changed and without SWP_NOACTIVATE.
    if (!w->IsChild() && !(flags & SWP_NOACTIVATE) && !(flags & SWP_NOZORDER) &&
        (w->style & WS_VISIBLE) && wm.active != w && w->processId == wm.processId &&
        !(w->exStyle & WS_EX_NOACTIVATE))
        wm.ActivateTopLevel(w, WA_ACTIVE);
    if (!wm.IsLive(w))
        return TRUE;
    WINDOWPOS pos;
    pos.hwnd = hwnd;
    pos.hwndInsertAfter = insertAfter;
    pos.x = w->rect.left;
    pos.y = w->rect.top;
    pos.cx = w->rect.right - w->rect.left;
    pos.cy = w->rect.bottom - w->rect.top;
    // SWP_NOMOVE or SWP_NOSIZE is added when nothing changed, so DefWindowProc sends WM_MOVE and
    // WM_SIZE only for real changes; nothing is sent with no change and SWP_NOZORDER.
    pos.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
    if (moved || sized || !(flags & SWP_NOZORDER))
        SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    auto& wm = WindowManager::Instance();
    Window* w = wm.Live(hwnd);
    if (!w)
        return FALSE;
    const BOOL ok = SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Without repaint the old contents stay until something else invalidates.
    if (ok && !repaint && wm.IsLive(w) && !w->IsChild()) {
        // Only top-levels drop their pending update; a moved child keeps its invalidated area.
        w->updateRect = RECT{};
        w->eraseNeeded = false;
    }
    return ok;
}

BOOL ShowWindow(HWND hwnd, int command) {
    auto& wm = WindowManager::Instance();
    Window* w = wm.Live(hwnd);
    if (!w || w->remoteToken)
        return FALSE;
    const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    // SW_MINIMIZE acts as a hide, and hiding an already hidden window returns FALSE without any
    // message.
    if (command == SW_HIDE || command == SW_MINIMIZE) {
        if (!wasVisible)
            return FALSE;
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if (!wm.IsLive(w))
            return wasVisible;
        wm.InvalidateBeneath(w);
        w->style &= ~WS_VISIBLE;
        // Capture held by the window or any descendant is released.
        if (wm.capture && (wm.capture == w || IsChild(hwnd, wm.capture)))
            ReleaseCapture();
        if (!w->IsChild() && wm.active == w) {
            // The owner takes activation only if live, visible and enabled; otherwise wm.active is
            // left pointing at the hidden window.
            Window* next = w->owner && wm.IsLive(w->owner) && (w->owner->style & WS_VISIBLE) &&
                                   !(w->owner->style & WS_DISABLED)
                               ? w->owner
                               : nullptr;
            if (next)
                wm.ActivateTopLevel(next, WA_ACTIVE);
        } else if (wm.focus && (wm.focus == w || IsChild(hwnd, wm.focus))) {
            // Focus inside a hidden child moves to its top-level; focus inside a hidden, inactive
            // top-level is cleared.
            wm.ChangeFocus(w->IsChild() ? w->TopLevel() : nullptr);
        }
        return wasVisible;
    }
    if (!wasVisible) {
        // WM_SHOWWINDOW goes out before the visible bit is set, so the handler still sees the
        // window hidden.
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!wm.IsLive(w))
            return wasVisible;
        w->style |= WS_VISIBLE;
        wm.InvalidateClient(w, nullptr, true);
        wm.MarkScreenDirty();
    }
    // SW_SHOWNA and SW_SHOWNOACTIVATE show without raising or activating; any other command raises
    // a top-level and activates it when allowed.
    const bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
    if (!w->IsChild() && activate) {
        wm.BringToTop(w);
        if (wm.active != w && !(w->style & WS_DISABLED) && !(w->exStyle & WS_EX_NOACTIVATE) &&
            w->processId == wm.processId)
            wm.ActivateTopLevel(w, WA_ACTIVE);
    }
    // The result is the previous visibility, not success.
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = WindowManager::Instance().Live(hwnd);
    return w && w->IsVisibleOnScreen() ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto& wm = WindowManager::Instance();
    Window* w = wm.Live(hwnd);
    if (!w)
        return FALSE;
    // The result is whether the window was disabled before the call.
    const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessage(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        w->style |= WS_DISABLED;
        // Disabling takes focus and capture off the window and its descendants before WM_ENABLE,
        // which is sent only if the window survived that.
        if (wm.focus && (wm.focus == w || IsChild(hwnd, wm.focus)))
            wm.ChangeFocus(nullptr);
        if (wm.capture && (wm.capture == w || IsChild(hwnd, wm.capture)))
            ReleaseCapture();
        if (wm.IsLive(w))
            SendMessage(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = WindowManager::Instance().Live(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

HWND ChildFromPoint(Window* w, int x, int y) {
    // x, y in w's client coordinates; topmost child first.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* c = *it;
        // Recurses with the point shifted into the child's client space, returning the deepest
        // visible child containing it, or w itself.
        if ((c->style & WS_VISIBLE) && platform::RectContains(c->rect, x, y))
            return ChildFromPoint(c, x - c->rect.left, y - c->rect.top);
    }
    return w;
}

}  // namespace

HWND WindowFromPoint(POINT p) {
    auto& wm = WindowManager::Instance();
    auto& tops = wm.TopLevels();
    // Scans top-levels from the topmost down, comparing the point against their rects as screen
    // coordinates.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* t = *it;
        if ((t->style & WS_VISIBLE) && platform::RectContains(t->rect, p.x, p.y))
            return ChildFromPoint(t, p.x - t->rect.left, p.y - t->rect.top);
    }
    return nullptr;
}
