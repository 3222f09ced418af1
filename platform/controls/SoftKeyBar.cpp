/*
 * Implements the soft-key bar as an ownerless-activation popup window along the bottom of the
 * screen. Each bar has one Bar record, held both in the window's user data and in a static list,
 * so it can be found from the bar window or from its owner screen. Creating a bar subclasses the
 * owner's window procedure with OwnerProc and registers the keypad soft keys as hot keys on the
 * owner. Detach undoes both when the bar window is destroyed, and that destruction also frees the
 * Bar and its menu. A key fires on a tap that starts and ends on it, or on its soft key; Press
 * then posts WM_COMMAND or shows the key's popup above it.
 */
#include "platform/controls/SoftKeyBar.h"

#include <algorithm>

#include "platform/controls/ControlLook.h"
#include "platform/controls/Menu.h"
#include "platform/controls/PopupMenu.h"
#include "platform/controls/Shell.h"
#include "platform/gfx/Gdi.h"
#include "platform/window/Window.h"
#include "platform/window/WindowManager.h"

namespace look = platform::look;

namespace platform {
namespace {

constexpr const char16_t* kClass = u"ZaforaSoftKeyBar";
// Hot-key ids the bar registers on its screen.
constexpr int kSoftKey1 = 0xB001;
constexpr int kSoftKey2 = 0xB002;
constexpr int kBackKey = 0xB003;

// pressed is the index of the key under the stylus between press and lift, or -1. ownerProc is
// what OwnerProc forwards to, and what Detach puts back.
struct Bar {
    HWND self = nullptr;
    HWND owner = nullptr;
    std::vector<SoftKey> keys;
    HMENU menu = nullptr;
    int pressed = -1;
    bool backOverridden = false;
    WNDPROC ownerProc = nullptr;  // the screen's procedure before ours
};

Bar* Of(HWND hwnd) {
    // Null for a window whose user data was cleared, which happens when the bar handles
    // WM_NCDESTROY.
    return reinterpret_cast<Bar*>(GetWindowLong(hwnd, GWL_USERDATA));
}

// The bar belonging to a screen, found through the screen's user-free list.
std::vector<Bar*>& Bars() {
    // A function-local static list of every live bar. Each owner has at most one entry, because
    // CreateSoftKeyBarWindow destroys an existing bar first.
    static std::vector<Bar*> bars;
    return bars;
}

Bar* BarOfOwner(HWND owner) {
    for (Bar* b : Bars())
        if (b->owner == owner)
            return b;
    return nullptr;
}

bool Enabled(const SoftKey& k) {
    return (k.state & TBSTATE_ENABLED) && !(k.state & TBSTATE_INDETERMINATE);
}

// With 0 or 1 keys, the one key spans the whole client area. Otherwise index 0 is the left half
// and every other index, -1 included, the right half; a width of 240 gives 0 to 120 and 120 to
// 240. Callers therefore check the index themselves.
RECT KeyRect(const Bar& bar, int index) {
    RECT c;
    GetClientRect(bar.self, &c);
    if (bar.keys.size() <= 1)
        return c;
    const int mid = (c.right - c.left) / 2;
    return index == 0 ? RECT{c.left, c.top, mid, c.bottom} : RECT{mid, c.top, c.right, c.bottom};
}

void Press(Bar& bar, int index) {
    if (index < 0 || index >= static_cast<int>(bar.keys.size()))
        return;
    // The key is copied because SendMessage to the owner may change or destroy the bar. That is
    // why the bar and the popup are checked again after the call.
    SoftKey key = bar.keys[index];
    if (!Enabled(key))
        return;
    HWND owner = bar.owner;
    if ((key.style & TBSTYLE_DROPDOWN) && Menu::IsLive(key.popup)) {
        SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(key.popup),
                    MAKELPARAM(static_cast<WORD>(key.command), 0));
        if (!IsWindow(bar.self) || !Menu::IsLive(key.popup))
            return;
        RECT r;
        GetWindowRect(bar.self, &r);
        const RECT k = KeyRect(bar, index);
        // The owner already heard WM_INITMENUPOPUP with the key's command, so TPM_NONOTIFY stops
        // the menu from sending its own. The menu's bottom sits on the bar's top edge. The left
        // key's menu starts at the key's left edge, and the right key's menu ends at its right
        // edge. With TPM_RETURNCMD the bar posts the command itself, once it has checked that the
        // owner still exists.
        const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(
            key.popup,
            TPM_RETURNCMD | TPM_NONOTIFY | TPM_BOTTOMALIGN |
                (index == 0 ? TPM_LEFTALIGN : TPM_RIGHTALIGN),
            index == 0 ? r.left + k.left : r.left + k.right, r.top, owner, nullptr));
        if (chosen && IsWindow(owner))
            PostMessage(owner, WM_COMMAND, chosen, 0);
        return;
    }
    // Only the low 16 bits of the command go into wParam.
    PostMessage(owner, WM_COMMAND, static_cast<WPARAM>(key.command & 0xFFFF), 0);
}

void Paint(Bar& bar) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(bar.self, &ps);
    RECT c;
    GetClientRect(bar.self, &c);
    look::FillColour(dc, c, look::kBar);
    SelectObject(dc, look::ControlFont(true));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < bar.keys.size(); ++i) {
        const SoftKey& key = bar.keys[i];
        // A hidden key is not drawn but still takes its half of the bar.
        if (key.state & TBSTATE_HIDDEN)
            continue;
        RECT r = KeyRect(bar, static_cast<int>(i));
        if (static_cast<int>(i) == bar.pressed && Enabled(key))
            look::FillColour(dc, r, look::kAccent);
        if (i == 1)
            look::FillColour(
                dc, RECT{r.left, r.top + look::Scale(5), r.left + 1, r.bottom - look::Scale(5)},
                look::kBarGreyText);
        const COLORREF colour = Enabled(key) ? look::kBarText : look::kBarGreyText;
        SetTextColor(dc, colour);
        RECT text = r;
        if (key.style & TBSTYLE_DROPDOWN) {
            // A small triangle pointing up: this key opens a menu.
            const int h = look::Scale(3), cx = r.right - look::Scale(12),
                      cy = (r.top + r.bottom) / 2;
            // Row k spans from cx-k to cx+k, starting h/2 above the centre. With h = 3 the rows
            // are 1, 3, 5 and 7 pixels wide: a triangle pointing up. The text area gives up scaled
            // 14 on the right to make room for it.
            for (int k = 0; k <= h; ++k)
                look::FillColour(dc, RECT{cx - k, cy - h / 2 + k, cx + k + 1, cy - h / 2 + k + 1},
                                 colour);
            text.right -= look::Scale(14);
        }
        DrawText(dc, key.text.c_str(), static_cast<int>(key.text.size()), &text,
                 DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    }
    EndPaint(bar.self, &ps);
}

// Puts the bar along the bottom of the screen and keeps a full-screen
// owner above it.
void Place(Bar& bar) {
    auto& wm = WindowManager::Instance();
    const int h = SoftKeyBarHeight();
    const int top = wm.ScreenHeight() - h;
    SetWindowPos(bar.self, nullptr, 0, top, wm.ScreenWidth(), h, SWP_NOZORDER | SWP_NOACTIVATE);
    Window* owner = wm.Live(bar.owner);
    // A full-screen owner that reaches below the bar's top is shortened so that it ends exactly
    // where the bar begins.
    if (owner && owner->fullScreenFlags && owner->rect.bottom > top)
        SetWindowPos(owner, nullptr, owner->rect.left, owner->rect.top,
                     owner->rect.right - owner->rect.left, top - owner->rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

// The screen's procedure while it has a bar: the keypad's soft keys reach
// the bar; everything else goes on unchanged.
LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Bar* bar = BarOfOwner(hwnd);
    if (!bar)
        return DefWindowProc(hwnd, message, wParam, lParam);
    WNDPROC next = bar->ownerProc;
    // Soft key 1 presses the first key and soft key 2 the last, so with one key both press the
    // same key. Releases, which carry MOD_KEYUP, are swallowed without action. The Back hot key is
    // not caught here, so the screen's own procedure receives it.
    if (message == WM_HOTKEY && (wParam == kSoftKey1 || wParam == kSoftKey2)) {
        if (!(LOWORD(static_cast<uintptr_t>(lParam)) & MOD_KEYUP)) {
            const int index = wParam == kSoftKey1 ? 0 : static_cast<int>(bar->keys.size()) - 1;
            Press(*bar, index);
        }
        return 0;
    }
    const LRESULT result = CallWindowProc(next, hwnd, message, wParam, lParam);
    // The bar is looked up again because the forwarded call may have destroyed it. A settings
    // change, such as the screen turning, then re-places the bar and its owner.
    if (message == WM_SETTINGCHANGE) {
        if (Bar* still = BarOfOwner(hwnd))
            Place(*still);
    }
    return result;
}

// Returns the first key with the command, or -1 when no key has it.
int IndexOfCommand(const Bar& bar, int command) {
    for (size_t i = 0; i < bar.keys.size(); ++i)
        if (bar.keys[i].command == command)
            return static_cast<int>(i);
    return -1;
}

void Detach(Bar* bar) {
    Bars().erase(std::remove(Bars().begin(), Bars().end(), bar), Bars().end());
    if (IsWindow(bar->owner)) {
        UnregisterHotKey(bar->owner, kSoftKey1);
        UnregisterHotKey(bar->owner, kSoftKey2);
        UnregisterHotKey(bar->owner, kBackKey);
        // The saved procedure is put back only while OwnerProc is still installed, so a procedure
        // set on top of it later is left alone.
        if (reinterpret_cast<WNDPROC>(GetWindowLong(bar->owner, GWL_WNDPROC)) == OwnerProc)
            SetWindowLong(bar->owner, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(bar->ownerProc));
    }
}

LRESULT BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Bar* bar = Of(hwnd);
    switch (message) {
        case WM_PAINT:
            if (bar)
                Paint(*bar);
            else
                DefWindowProc(hwnd, message, wParam, lParam);
            return 0;
        case WM_ERASEBKGND:
            // Returns 1 because Paint fills the whole client area itself.
            return 1;
        case WM_LBUTTONDOWN:
            if (bar) {
                const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                // Picks the key whose horizontal span holds the point. Capture makes sure the lift
                // arrives even outside the bar.
                for (size_t i = 0; i < bar->keys.size(); ++i) {
                    const RECT r = KeyRect(*bar, static_cast<int>(i));
                    if (p.x >= r.left && p.x < r.right)
                        bar->pressed = static_cast<int>(i);
                }
                SetCapture(hwnd);
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONUP:
            if (bar) {
                const int index = bar->pressed;
                bar->pressed = -1;
                if (GetCapture() == hwnd)
                    ReleaseCapture();
                InvalidateRect(hwnd, nullptr, FALSE);
                RECT c;
                GetClientRect(hwnd, &c);
                const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                const RECT r = KeyRect(*bar, index);
                // The key fires only when the lift is inside the key that was pressed and within
                // the bar's height, so sliding off the key cancels the tap.
                if (index >= 0 && p.x >= r.left && p.x < r.right && p.y >= c.top && p.y < c.bottom)
                    Press(*bar, index);
            }
            return 0;
        case TB_BUTTONCOUNT:
            return bar ? static_cast<LRESULT>(bar->keys.size()) : 0;
        // wParam is a key index. The text is not returned.
        case TB_GETBUTTON: {
            auto* out = reinterpret_cast<TBBUTTON*>(lParam);
            if (!bar || !out || wParam >= bar->keys.size())
                return FALSE;
            const SoftKey& k = bar->keys[wParam];
            *out = TBBUTTON{};
            out->idCommand = k.command;
            out->fsState = k.state;
            out->fsStyle = k.style;
            return TRUE;
        }
        case TB_GETBUTTONINFO:
        case TB_SETBUTTONINFO: {
            auto* info = reinterpret_cast<TBBUTTONINFO*>(lParam);
            // Both messages find the key by the command in wParam. A get returns the key's index,
            // or -1 when no key matches.
            const int index = bar && info ? IndexOfCommand(*bar, static_cast<int>(wParam)) : -1;
            if (index < 0)
                return message == TB_GETBUTTONINFO ? -1 : FALSE;
            SoftKey& k = bar->keys[index];
            if (message == TB_GETBUTTONINFO) {
                if (info->dwMask & TBIF_COMMAND)
                    info->idCommand = k.command;
                if (info->dwMask & TBIF_STATE)
                    info->fsState = k.state;
                if (info->dwMask & TBIF_STYLE)
                    info->fsStyle = k.style;
                if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
                    // Copies at most cchText - 1 characters and then a terminator, so the text
                    // "Menu" with cchText 3 comes out as "Me".
                    const size_t n = std::min<size_t>(k.text.size(), info->cchText - 1);
                    k.text.copy(info->pszText, n);
                    info->pszText[n] = 0;
                }
                return index;
            }
            if (info->dwMask & TBIF_STATE)
                k.state = info->fsState;
            if (info->dwMask & TBIF_STYLE)
                k.style = info->fsStyle;
            if ((info->dwMask & TBIF_TEXT) && info->pszText)
                k.text = info->pszText;
            // The command is changed last; the key was already found under its old command.
            if (info->dwMask & TBIF_COMMAND)
                k.command = info->idCommand;
            InvalidateRect(hwnd, nullptr, FALSE);
            return TRUE;
        }
        case SHCMBM_GETMENU:
            return bar ? reinterpret_cast<LRESULT>(bar->menu) : 0;
        case SHCMBM_GETSUBMENU: {
            // The key is found by the command in lParam. Returns 0 when no key has it.
            const int index = bar ? IndexOfCommand(*bar, static_cast<int>(lParam)) : -1;
            return index >= 0 ? reinterpret_cast<LRESULT>(bar->keys[index].popup) : 0;
        }
        case SHCMBM_OVERRIDEKEY: {
            if (!bar || wParam != VK_ESCAPE)
                return FALSE;
            const UINT mask = LOWORD(static_cast<uintptr_t>(lParam));
            const UINT values = HIWORD(static_cast<uintptr_t>(lParam));
            // A mask with neither bit set is accepted and changes nothing. The override is on only
            // while the SHMBOF_NOTIFY value is set, so SHMBOF_NODEFAULT alone turns it off.
            if (!(mask & (SHMBOF_NODEFAULT | SHMBOF_NOTIFY)))
                return TRUE;
            const bool on = (values & SHMBOF_NOTIFY) != 0;
            // Back is registered or unregistered as a hot key on the owner only when the state
            // actually changes, so it is never registered twice.
            if (on && !bar->backOverridden)
                RegisterHotKey(bar->owner, kBackKey, 0, VK_ESCAPE);
            if (!on && bar->backOverridden)
                UnregisterHotKey(bar->owner, kBackKey);
            bar->backOverridden = on;
            return TRUE;
        }
        case WM_NCDESTROY:
            if (bar) {
                // Clearing the user data after freeing the Bar means any later message finds no
                // bar.
                Detach(bar);
                if (Menu::IsLive(bar->menu))
                    DestroyMenu(bar->menu);
                delete bar;
                SetWindowLong(hwnd, GWL_USERDATA, 0);
            }
            return DefWindowProc(hwnd, message, wParam, lParam);
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void EnsureClass() {
    WNDCLASS existing;
    // The class is registered once; when GetClassInfo already finds it, the function returns
    // early.
    if (GetClassInfo(nullptr, kClass, &existing))
        return;
    WNDCLASS wc;
    wc.lpfnWndProc = BarProc;
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
}

}  // namespace

int SoftKeyBarHeight() {
    return look::Scale(26);
}

HWND CreateSoftKeyBarWindow(HWND owner, std::vector<SoftKey> keys, HMENU menu) {
    if (!IsWindow(owner))
        return nullptr;
    EnsureClass();
    // A screen has one bar: a new one replaces the old.
    if (Bar* old = BarOfOwner(owner))
        DestroyWindow(old->self);
    auto& wm = WindowManager::Instance();
    const int h = SoftKeyBarHeight();
    HWND self = CreateWindowEx(WS_EX_NOACTIVATE, kClass, u"", WS_POPUP, 0, wm.ScreenHeight() - h,
                               wm.ScreenWidth(), h, owner, nullptr, nullptr, nullptr);
    // If creation fails, the keys and the menu are not taken; the caller still owns the menu.
    if (!self)
        return nullptr;
    auto* bar = new Bar;
    bar->self = self;
    bar->owner = owner;
    bar->keys = std::move(keys);
    bar->menu = menu;
    SetWindowLong(self, GWL_USERDATA, reinterpret_cast<LONG_PTR>(bar));
    Bars().push_back(bar);
    // The procedure that was replaced is kept so that OwnerProc can forward to it.
    bar->ownerProc = reinterpret_cast<WNDPROC>(
        SetWindowLong(owner, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(OwnerProc)));
    RegisterHotKey(owner, kSoftKey1, 0, VK_TSOFT1);
    RegisterHotKey(owner, kSoftKey2, 0, VK_TSOFT2);
    // The bar is created hidden, placed (which may also shorten a full-screen owner), and then
    // shown without taking activation.
    Place(*bar);
    ShowWindow(self, SW_SHOWNA);
    return self;
}

}  // namespace platform
