// Default processing, window data, texts and relations.
#include <algorithm>

#include "platform/gfx/Gdi.h"
#include "platform/window/Dialog.h"
#include "platform/window/InstanceLink.h"
#include "platform/window/Window.h"
#include "platform/window/WindowManager.h"
#include "secure/Wipe.h"

using platform::Window;
using platform::WindowManager;

// Supplies default message handling and the accessors for the data, text and relations kept on
// WindowManager's Window records. SetWindowText and GetWindowText go through WM_SETTEXT and
// WM_GETTEXT, so the window's procedure sees them. SetWindowLong and GetWindowLong touch fields
// directly and reach dialog slots only for windows with dialog state. Relation queries climb
// parent links for children and owner links for top-levels. DefWindowProc returns 0 for stale
// handles, erases with the class brush, destroys on WM_CLOSE, stores the text, turns
// WM_WINDOWPOSCHANGED into WM_SIZE and WM_MOVE, and answers colour requests with the white stock
// brush.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& wm = WindowManager::Instance();
    Window* w = wm.Live(hwnd);
    if (!w)
        return 0;
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint and EndPaint are paired without drawing, so the update is handled as in
            // standard WM_PAINT processing.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush = w->windowClass ? w->windowClass->info.hbrBackground : nullptr;
            HDC dc = reinterpret_cast<HDC>(wParam);
            // 1 (erased) is returned only when the class has a background brush and a DC was
            // passed; otherwise 0.
            if (!brush || !dc)
                return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, brush);
            return 1;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SETTEXT:
            secure::WipeString(w->text);  // a window's text may be a card's value
            w->text = platform::ToU16(reinterpret_cast<LPCTSTR>(lParam));
            return TRUE;
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<LPTSTR>(lParam);
            const int capacity = static_cast<int>(wParam);
            if (!buffer || capacity <= 0)
                return 0;
            // Copies at most capacity - 1 units plus a terminator and returns the count without
            // it; e.g. text "Hello" with capacity 3 gives "He" and returns 2.
            const int n = std::min<int>(static_cast<int>(w->text.size()), capacity - 1);
            std::copy_n(w->text.data(), n, buffer);
            buffer[n] = 0;
            return n;
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_WINDOWPOSCHANGED: {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            // WM_SIZE is sent only without SWP_NOSIZE, and WM_MOVE only without SWP_NOMOVE and
            // only if the window survived the WM_SIZE handler.
            if (pos && !(pos->flags & SWP_NOSIZE))
                SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                            MAKELPARAM(static_cast<WORD>(pos->cx), static_cast<WORD>(pos->cy)));
            if (pos && !(pos->flags & SWP_NOMOVE) && wm.IsLive(w))
                SendMessage(hwnd, WM_MOVE, 0,
                            MAKELPARAM(static_cast<WORD>(pos->x), static_cast<WORD>(pos->y)));
            return 0;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORMSGBOX:
            // Every control-colour request gets the white stock brush, whatever the control.
            return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        default:
            return 0;
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null procedure yields 0 instead of a call.
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
    Window* w = WindowManager::Instance().Live(hwnd);
    // Windows with a remoteToken cannot be changed here, though GetWindowLong still reads them.
    if (!w || w->remoteToken)
        return 0;
    LONG_PTR old = 0;
    switch (index) {
        case GWL_WNDPROC:
            // A null procedure is refused, so w->proc cannot be cleared through this call.
            if (!value)
                return 0;
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWL_USERDATA:
            old = w->userData;
            w->userData = value;
            return old;
        case GWL_ID:
            old = w->id;
            w->id = static_cast<LONG>(value);
            return old;
        case GWL_STYLE:
            old = static_cast<LONG_PTR>(w->style);
            w->style = static_cast<DWORD>(value);
            return old;
        case GWL_EXSTYLE:
            old = static_cast<LONG_PTR>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            return old;
        default:
            break;
    }
    // Dialog slots are tried only after the GWL cases miss and only when the window has dialog
    // state; any other index returns 0.
    if (w->dialog) {
        switch (index) {
            case DWL_MSGRESULT:
                old = w->dialog->msgResult;
                w->dialog->msgResult = value;
                return old;
            case DWL_DLGPROC:
                old = reinterpret_cast<LONG_PTR>(w->dialog->proc);
                w->dialog->proc = reinterpret_cast<DLGPROC>(value);
                return old;
            case DWL_USER:
                old = w->dialog->user;
                w->dialog->user = value;
                return old;
            default:
                break;
        }
    }
    return 0;
}

LONG_PTR GetWindowLong(HWND hwnd, int index) {
    Window* w = WindowManager::Instance().Live(hwnd);
    if (!w)
        return 0;
    switch (index) {
        case GWL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_USERDATA:
            return w->userData;
        case GWL_ID:
            return w->id;
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exStyle);
        case GWL_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_HWNDPARENT:
            // Reports a child's parent or a top-level's owner, via GetParent.
            return reinterpret_cast<LONG_PTR>(GetParent(hwnd));
        default:
            break;
    }
    if (w->dialog) {
        switch (index) {
            case DWL_MSGRESULT:
                return w->dialog->msgResult;
            case DWL_DLGPROC:
                return reinterpret_cast<LONG_PTR>(w->dialog->proc);
            case DWL_USER:
                return w->dialog->user;
            default:
                break;
        }
    }
    return 0;
}

BOOL SetWindowText(HWND hwnd, LPCTSTR text) {
    if (!WindowManager::Instance().IsLive(hwnd))
        return FALSE;
    // The result comes from the window procedure's answer to WM_SETTEXT, nonzero meaning TRUE.
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPTSTR buffer, int capacity) {
    if (!WindowManager::Instance().IsLive(hwnd) || !buffer || capacity <= 0)
        return 0;
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(capacity),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    if (!WindowManager::Instance().IsLive(hwnd))
        return 0;
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

HWND GetParent(HWND hwnd) {
    Window* w = WindowManager::Instance().Live(hwnd);
    if (!w)
        return nullptr;
    // A child reports its parent; a top-level reports its owner, which may be null.
    return w->IsChild() ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
    auto& wm = WindowManager::Instance();
    Window* w = wm.Live(child);
    Window* p = wm.Live(newParent);
    // Only child windows can be moved, and the new parent must be live and without a remoteToken.
    if (!w || !w->IsChild() || !p || p->remoteToken)
        return nullptr;
    // Climbs from the new parent; meeting w means the new parent is w itself or one of its
    // descendants.
    for (Window* a = p; a; a = a->IsChild() ? a->parent : nullptr)
        if (a == w)
            return nullptr;  // would make a cycle
    Window* old = w->parent;
    // The old area is invalidated before unlinking and the client after; rect is kept, so the
    // child sits at the same offset inside its new parent.
    wm.InvalidateBeneath(w);
    auto& siblings = old->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    w->parent = p;
    p->children.push_back(w);
    wm.InvalidateClient(w, nullptr, true);
    return old;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    auto& wm = WindowManager::Instance();
    Window* w = wm.Live(hwnd);
    if (!w)
        return nullptr;
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.back();
    if (relation == GW_OWNER)
        return w->IsChild() ? nullptr : w->owner;
    // Siblings, from the topmost down.
    std::vector<Window*> siblings;
    // Reversed so the front is the topmost; GW_HWNDNEXT therefore moves down the z-order.
    if (w->IsChild())
        siblings.assign(w->parent->children.rbegin(), w->parent->children.rend());
    else
        siblings.assign(wm.TopLevels().rbegin(), wm.TopLevels().rend());
    if (siblings.empty())
        return nullptr;
    auto it = std::find(siblings.begin(), siblings.end(), w);
    switch (relation) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
        case GW_HWNDPREV:
            return it == siblings.end() || it == siblings.begin() ? nullptr : *(it - 1);
        default:
            return nullptr;
    }
}

HWND GetDlgItem(HWND dialog, int id) {
    Window* w = WindowManager::Instance().Live(dialog);
    if (!w)
        return nullptr;
    // Only direct children are searched and the first matching ID wins.
    for (Window* c : w->children)
        if (c->id == id)
            return c;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = WindowManager::Instance().Live(hwnd);
    // Top-levels report 0 even when an id was set through SetWindowLong.
    return w && w->IsChild() ? w->id : 0;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    auto& wm = WindowManager::Instance();
    Window* w = wm.Live(hwnd);
    if (!w || !wm.IsLive(parent))
        return FALSE;
    // Starts at w's parent, so a window is not its own child, and stops at the first top-level, so
    // ownership does not count.
    for (Window* p = w->IsChild() ? w->parent : nullptr; p; p = p->IsChild() ? p->parent : nullptr)
        if (p == parent)
            return TRUE;
    return FALSE;
}

HWND FindWindow(LPCTSTR className, LPCTSTR windowName) {
    auto& wm = WindowManager::Instance();
    // Class names compare case-insensitively through FoldCase and window text exactly; a null
    // argument matches any window.
    const std::u16string wantClass = className ? platform::FoldCase(className) : u"";
    auto& tops = wm.TopLevels();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* t = *it;
        // Local matches are limited to this process and to windows not being destroyed, topmost
        // first; with no local match the search goes to InstanceLink::FindRemote.
        if (t->processId != wm.processId || t->destroying)
            continue;
        if (className && (!t->windowClass || platform::FoldCase(t->windowClass->name) != wantClass))
            continue;
        if (windowName && t->text != windowName)
            continue;
        return t;
    }
    return platform::InstanceLink::FindRemote(className, windowName);
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    Window* w = WindowManager::Instance().Live(hwnd);
    if (!w) {
        if (processId)
            *processId = 0;
        return 0;
    }
    // Any live window returns 1, and the process ID comes from the window record.
    if (processId)
        *processId = w->processId;
    return 1;
}
