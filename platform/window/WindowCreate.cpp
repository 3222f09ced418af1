// Window classes, creation and destruction.
#include "platform/window/WindowCreate.h"

#include <algorithm>

#include "platform/window/Dialog.h"
#include "platform/window/Window.h"
#include "platform/window/WindowManager.h"

using platform::Window;
using platform::WindowManager;

// Keeps a registry of window classes keyed by case-folded name and builds and tears down windows
// from it. CreateWindowEx resolves a name to a class and passes it to CreateWindowOfClass. That
// function links the new window under its parent or into the top-level stack, sizes it, then sends
// WM_CREATE, WM_SIZE and WM_MOVE, checking after each send that a handler did not destroy it.
// DestroyWindow first destroys owned top-levels and moves capture, activation and focus away.
// DestroyTree then sends WM_DESTROY top-down and WM_NCDESTROY bottom-up before freeing each
// window.
ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc)
        return 0;
    auto& wm = WindowManager::Instance();
    const std::u16string key = platform::FoldCase(wc->lpszClassName);
    // A name that folds to empty, or one already present under any letter case, fails with 0.
    if (key.empty() || wm.Classes().count(key))
        return 0;
    auto cls = std::make_unique<platform::WindowClass>();
    cls->name = wc->lpszClassName;
    cls->info = *wc;
    // The copied WNDCLASS is repointed at the stored name, so the caller's string need not outlive
    // the call; the menu name is not kept.
    cls->info.lpszClassName = cls->name.c_str();
    cls->info.lpszMenuName = nullptr;
    wm.Classes()[key] = std::move(cls);
    // The atom is 0xC000 plus the registry size after insertion, so the first class registered
    // gets 0xC001.
    return static_cast<ATOM>(0xC000 + wm.Classes().size());
}

BOOL UnregisterClass(LPCTSTR className, HINSTANCE) {
    if (!className || IS_INTRESOURCE(className))
        return FALSE;
    auto& wm = WindowManager::Instance();
    const std::u16string key = platform::FoldCase(className);
    const platform::WindowClass* cls = wm.FindClass(key);
    if (!cls)
        return FALSE;
    // Only top-level windows are scanned here; a live top-level of this class keeps the class
    // registered.
    for (Window* t : wm.TopLevels())
        if (t->windowClass == cls)
            return FALSE;  // still in use
    wm.Classes().erase(key);
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCTSTR className, WNDCLASS* out) {
    if (!className || IS_INTRESOURCE(className))
        return FALSE;
    const platform::WindowClass* cls = WindowManager::Instance().FindClass(className);
    if (!cls)
        return FALSE;
    if (out)
        *out = cls->info;
    return TRUE;
}

int GetClassName(HWND hwnd, LPTSTR buffer, int capacity) {
    Window* w = WindowManager::Instance().Live(hwnd);
    if (!w || !w->windowClass || !buffer || capacity <= 0)
        return 0;
    const std::u16string& name = w->windowClass->name;
    // At most capacity - 1 characters are copied and a terminator is always written; e.g. a
    // 10-character name with capacity 4 yields 3 characters and returns 3.
    const int n = std::min<int>(static_cast<int>(name.size()), capacity - 1);
    std::copy_n(name.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

namespace {

// Windows of a class that nobody registered (a dialog control whose class
// is missing) behave as plain windows.
LRESULT CALLBACK_Plain(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

const platform::WindowClass* PlainClass() {
    // Built on the first call and held in a function-local static, so every plain window points at
    // the same class object.
    static platform::WindowClass cls = [] {
        platform::WindowClass c;
        c.name = u"#plain";
        c.info.lpfnWndProc = CALLBACK_Plain;
        return c;
    }();
    return &cls;
}

}  // namespace

namespace platform {

HWND CreateWindowOfClass(const WindowClass* cls, DWORD exStyle, LPCTSTR windowName, DWORD style,
                         int x, int y, int width, int height, HWND parentHandle, HMENU menuOrId,
                         HINSTANCE instance, void* param) {
    auto& wm = WindowManager::Instance();
    // A null class falls back to the plain class, whose procedure only forwards to DefWindowProc.
    if (!cls)
        cls = PlainClass();
    Window* parent = wm.Live(parentHandle);
    // A child needs a live parent, a non-null but stale parent handle fails even for a top-level,
    // and a window with a remoteToken cannot be a parent.
    if ((style & WS_CHILD) && !parent)
        return nullptr;
    if (parentHandle && !parent)
        return nullptr;
    if (parent && parent->remoteToken)
        return nullptr;

    Window* w = wm.NewWindow();
    w->windowClass = cls;
    w->proc = cls->info.lpfnWndProc;
    // WS_VISIBLE is held back here and applied through ShowWindow only after WM_CREATE, WM_SIZE
    // and WM_MOVE have gone through.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->instance = instance;
    w->text = ToU16(windowName);
    if (style & WS_CHILD) {
        w->parent = parent;
        // For a child the HMENU argument carries the control ID; e.g. (HMENU)1001 gives id 1001.
        w->id = static_cast<LONG>(reinterpret_cast<uintptr_t>(menuOrId));
        parent->children.push_back(w);
    } else {
        // A top-level given a parent is owned by that parent's top-level window, not by the parent
        // itself.
        w->owner = parent ? parent->TopLevel() : nullptr;
    }
    const RECT work = wm.WorkArea();
    const bool child = (style & WS_CHILD) != 0;
    // CW_USEDEFAULT in x sets both x and y, and in width sets both width and height: a child gets
    // 0, a top-level the work area's origin or full size.
    if (x == CW_USEDEFAULT) {
        x = child ? 0 : work.left;
        y = child ? 0 : work.top;
    }
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : work.right - work.left;
        height = child ? 0 : work.bottom - work.top;
    }
    // Negative sizes are clamped to zero in the rectangle, while cs below still carries the
    // caller's width and height.
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    // Only top-levels are raised in the z-order and get a surface.
    if (!child) {
        wm.BringToTop(w);
        wm.EnsureSurface(w);
    }

    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parentHandle;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = cls->name.c_str();
    cs.dwExStyle = exStyle;
    // Any handler may destroy the window, so liveness is rechecked after each send before w is
    // touched again; WM_CREATE returning -1 aborts creation.
    const LRESULT created = SendMessage(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (!wm.IsLive(w))
        return nullptr;
    if (created == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    // Size and position are packed as 16-bit words, so values outside that range are truncated.
    SendMessage(w, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(static_cast<WORD>(w->rect.right - w->rect.left),
                           static_cast<WORD>(w->rect.bottom - w->rect.top)));
    if (!wm.IsLive(w))
        return nullptr;
    SendMessage(w, WM_MOVE, 0,
                MAKELPARAM(static_cast<WORD>(w->rect.left), static_cast<WORD>(w->rect.top)));
    if (!wm.IsLive(w))
        return nullptr;
    // The whole client area is invalidated with erase before the window is shown, so the first
    // paint covers it.
    wm.InvalidateClient(w, nullptr, true);
    if (style & WS_VISIBLE)
        ShowWindow(w, SW_SHOW);
    return wm.IsLive(w) ? w : nullptr;
}

namespace {

void DestroyTree(Window* w) {
    auto& wm = WindowManager::Instance();
    SendMessage(w, WM_DESTROY, 0, 0);
    // Children are walked from a copy because destroying one removes it from w->children;
    // WM_DESTROY reaches a parent before its children, WM_NCDESTROY after them.
    std::vector<Window*> children = w->children;
    for (Window* c : children)
        if (wm.IsLive(c))
            DestroyTree(c);
    if (!wm.IsLive(w))
        return;
    SendMessage(w, WM_NCDESTROY, 0, 0);
    // Only a child has an entry in its parent's children list to unlink.
    if (w->parent && w->IsChild()) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    wm.FreeWindow(w);
}

bool InTree(Window* root, Window* w) {
    // Climbs parent links and stops at the first top-level, so windows owned by root do not count
    // as inside its tree.
    for (; w; w = w->IsChild() ? w->parent : nullptr)
        if (w == root)
            return true;
    return false;
}

// The window that becomes active when `leaving` goes away.
Window* NextActive(Window* leaving) {
    auto& wm = WindowManager::Instance();
    // A candidate must be live, not being destroyed, visible, enabled, activatable, without a
    // remoteToken and in this process.
    auto usable = [&](Window* t) {
        return t && t != leaving && wm.IsLive(t) && !t->destroying && (t->style & WS_VISIBLE) &&
               !(t->style & WS_DISABLED) && !(t->exStyle & WS_EX_NOACTIVATE) && !t->remoteToken &&
               t->processId == wm.processId;
    };
    // The owner is preferred; otherwise the topmost usable top-level, scanning TopLevels from its
    // end.
    if (usable(leaving->owner))
        return leaving->owner;
    auto& tops = wm.TopLevels();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (usable(*it))
            return *it;
    return nullptr;
}

}  // namespace

}  // namespace platform

HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    void* param) {
    // Integer-resource class names are refused; only string names are looked up.
    if (!className || IS_INTRESOURCE(className))
        return nullptr;
    const platform::WindowClass* cls = WindowManager::Instance().FindClass(className);
    if (!cls)
        return nullptr;
    return platform::CreateWindowOfClass(cls, exStyle, windowName, style, x, y, width, height,
                                         parent, menuOrId, instance, param);
}

HWND CreateWindow(LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId,
                          instance, param);
}

BOOL DestroyWindow(HWND hwnd) {
    auto& wm = WindowManager::Instance();
    Window* w = wm.Live(hwnd);
    // The destroying flag makes repeated calls, from handlers or the owned-window loop, return
    // FALSE instead of destroying twice.
    if (!w || w->destroying || w->remoteToken)
        return FALSE;
    w->destroying = true;
    if (!w->IsChild()) {
        // Owned top-levels are collected first because each nested DestroyWindow changes
        // TopLevels.
        std::vector<Window*> owned;
        for (Window* t : wm.TopLevels())
            if (t->owner == w)
                owned.push_back(t);
        for (Window* o : owned)
            if (wm.IsLive(o))
                DestroyWindow(o);
    }
    if (!wm.IsLive(w))
        return TRUE;
    // The area beneath is invalidated while still visible, then the bit is dropped so later steps
    // treat the window as hidden.
    if (w->style & WS_VISIBLE) {
        wm.InvalidateBeneath(w);
        w->style &= ~WS_VISIBLE;
    }
    if (wm.capture && platform::InTree(w, wm.capture)) {
        Window* old = wm.capture;
        wm.capture = nullptr;
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    }
    // Only a top-level can be active; when no other can take over, the window itself gets
    // WM_ACTIVATE with WA_INACTIVE.
    if (!w->IsChild() && wm.active == w) {
        Window* next = platform::NextActive(w);
        if (next)
            wm.ActivateTopLevel(next, WA_ACTIVE);
        else {
            wm.active = nullptr;
            SendMessage(w, WM_ACTIVATE, WA_INACTIVE, 0);
        }
    }
    if (wm.IsLive(w) && wm.focus && platform::InTree(w, wm.focus))
        wm.ChangeFocus(nullptr);
    // TRUE is returned even when a handler already destroyed the window during this call.
    if (!wm.IsLive(w))
        return TRUE;
    platform::DestroyTree(w);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return WindowManager::Instance().IsLive(hwnd) ? TRUE : FALSE;
}
