/*
 * Shows a popup menu as a stack of borderless popup windows, one per open level, with the root
 * menu first and each open submenu after it. All state lives in one Tracking record on
 * TrackPopupMenuEx's stack, reached through g_tracking while that function runs its own message
 * loop. Keys are taken straight from the loop and handled by OnKey against the deepest level.
 * Stylus messages reach the window procedure, which turns them into screen coordinates for
 * OnStylus. Choose either opens a further level or records a command and sets done, which ends the
 * loop; then every level window is destroyed and the releases still pending are handed to the
 * window manager to swallow.
 */
#include "platform/controls/PopupMenu.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/controls/ControlLook.h"
#include "platform/controls/Menu.h"
#include "platform/controls/Shell.h"
#include "platform/gfx/Gdi.h"
#include "platform/window/WindowManager.h"

using platform::Menu;
namespace look = platform::look;

namespace {

constexpr const char16_t* kClass = u"ZaforaPopupMenu";

// One open menu level: its menu, its window, its place in screen coordinates and the highlighted
// item index, -1 for none. Item positions are never stored; they are recomputed from the top by
// summing ItemHeight with this level's pad.
struct Level {
    Menu* menu = nullptr;
    HWND window = nullptr;
    int selected = -1;
    RECT screen;  // where the level shows
    int pad = 0;  // space around each item's text (less when the menu is tall)
};

// One tracking session. Setting done ends the loop, and chosen holds the command id to report, 0
// for none.
struct Tracking {
    HWND owner = nullptr;
    UINT flags = 0;
    std::vector<Level> levels;
    bool done = false;
    UINT chosen = 0;
    // A menu opened by tap-and-hold appears under the stylus; lifting it then
    // must not choose the item beneath. Only a release after a press made
    // while the menu is open chooses.
    bool pressed = false;
    // A press that opened a submenu: lifting the stylus where it went down
    // chooses nothing (the submenu may open under the stylus).
    bool pressOpened = false;
    // Screen point of the latest press made while the menu is open; NearPress compares the lift or
    // a move against it.
    POINT pressPoint{0, 0};
    // Keys pressed while the menu is open and not yet released, and whether
    // the stylus press that closed the menu is still down: their releases
    // belong to the menu, not to the screen behind it.
    std::set<UINT> keysHeld;
    bool closedByPress = false;
};

// Non-null only while TrackPopupMenuEx runs. That makes a second call fail at once and lets the
// window procedure and EndMenu reach the session.
Tracking* g_tracking = nullptr;

// Separators have a fixed scaled height of 7; every text item is one line plus the level's pad, so
// lowering pad shortens each text item by the same amount.
int ItemHeight(const Menu::Item& item, int pad) {
    return (item.flags & MF_SEPARATOR) ? look::Scale(7) : look::LineHeight() + pad;
}

bool Selectable(const Menu::Item& item) {
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

// Width is the widest text plus its margins (40 scaled with a submenu arrow, 28 without), but
// never under 60 scaled. Height adds up the item heights; the 2 extra pixels on each dimension
// leave room for the one-pixel frame.
SIZE MeasureMenu(Menu* menu, int pad) {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, look::ControlFont());
    int width = look::Scale(60), height = 2;
    for (const Menu::Item& item : menu->Items()) {
        SIZE s{};
        GetTextExtentPoint32(dc, item.text.c_str(), static_cast<int>(item.text.size()), &s);
        width = std::max<int>(width, s.cx + look::Scale(item.popup ? 40 : 28));
        height += ItemHeight(item, pad);
    }
    DeleteDC(dc);
    return SIZE{width + 2, height};
}

// Walks the same heights as MeasureMenu, starting below the one-pixel top frame. Returns -1 for
// the frame or for space below the last item.
int ItemAt(const Level& level, int y) {
    int top = 1;
    auto& items = level.menu->Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const int h = ItemHeight(items[i], level.pad);
        if (y >= top && y < top + h)
            return static_cast<int>(i);
        top += h;
    }
    return -1;
}

// Gives the item's box in the level window's client coordinates, inset one pixel from the frame on
// the left, right and top. The index must be in range, because items[index] is read.
RECT ItemRect(const Level& level, int index) {
    int top = 1;
    auto& items = level.menu->Items();
    for (int i = 0; i < index; ++i)
        top += ItemHeight(items[i], level.pad);
    const int width = level.screen.right - level.screen.left;
    return RECT{1, top, width - 1, top + ItemHeight(items[index], level.pad)};
}

void Paint(HWND hwnd, const Level& level) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    look::FillColour(dc, client, look::kSurface);
    look::Frame(dc, client, look::kFrame);
    SelectObject(dc, look::ControlFont());
    SetBkMode(dc, TRANSPARENT);
    auto& items = level.menu->Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const Menu::Item& item = items[i];
        RECT r = ItemRect(level, static_cast<int>(i));
        if (item.flags & MF_SEPARATOR) {
            const int mid = (r.top + r.bottom) / 2;
            look::FillColour(dc,
                             RECT{r.left + look::Scale(4), mid, r.right - look::Scale(4), mid + 1},
                             look::kFrame);
            continue;
        }
        // The highlight is drawn only when the selected item is also selectable.
        const bool hot = static_cast<int>(i) == level.selected && Selectable(item);
        if (hot)
            look::FillColour(dc, r, look::kAccent);
        SetTextColor(dc, !Selectable(item) ? look::kGreyText
                         : hot             ? look::kAccentText
                                           : look::kText);
        RECT text{r.left + look::Scale(12), r.top, r.right - look::Scale(item.popup ? 20 : 8),
                  r.bottom};
        DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (item.popup) {
            // A small triangle pointing right.
            const int h = look::Scale(4), cx = r.right - look::Scale(12),
                      cy = (r.top + r.bottom) / 2;
            const COLORREF c = hot ? look::kAccentText : look::kText;
            // Each column k is one pixel wide and runs from cy-(h-k) to cy+(h-k). With h = 4 the
            // columns are 9, 7, 5, 3 and 1 pixels tall, forming a right-pointing triangle.
            for (int k = 0; k <= h; ++k)
                look::FillColour(dc, RECT{cx + k, cy - (h - k), cx + k + 1, cy + (h - k) + 1}, c);
        }
    }
    EndPaint(hwnd, &ps);
}

// Destroys level windows from the deepest up until only depth levels remain, so depth 0 closes
// them all. Popping after each DestroyWindow keeps levels and windows paired.
void CloseFrom(Tracking& t, size_t depth) {
    while (t.levels.size() > depth) {
        DestroyWindow(t.levels.back().window);
        t.levels.pop_back();
    }
}

bool OpenLevel(Tracking& t, Menu* menu, int x, int y, UINT align) {
    // The owner hears about the menu before it is measured, so it can still fill or change it. A
    // menu that is still empty after that opens no level, and the call returns false.
    if (!(t.flags & TPM_NONOTIFY) && IsWindow(t.owner))
        SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    if (menu->Items().empty())
        return false;
    auto& wm = platform::WindowManager::Instance();
    // A menu taller than the room below the top bar (many entries on the
    // smallest screens) closes up its items rather than hide one under it.
    const RECT work = wm.WorkArea();
    int pad = look::Scale(8);
    SIZE size = MeasureMenu(menu, pad);
    // Lowers pad one step at a time from scaled 8 while the menu is taller than the work area.
    // Each step takes one pixel off every text item, so 30 text items lose 30 pixels per step. At
    // pad 2 it stops, and a menu still too tall is left for the clamp below.
    while (size.cy > work.bottom - work.top && pad > 2)
        size = MeasureMenu(menu, --pad);
    // The point names the menu's left or top edge unless an alignment flag moves it. For example,
    // x 200 with a width of 120 and TPM_RIGHTALIGN gives a left edge of 80.
    if (align & TPM_CENTERALIGN)
        x -= size.cx / 2;
    else if (align & TPM_RIGHTALIGN)
        x -= size.cx;
    if (align & TPM_VCENTERALIGN)
        y -= size.cy / 2;
    else if (align & TPM_BOTTOMALIGN)
        y -= size.cy;
    // Keeps the menu on screen horizontally and no higher than the top of the work area. The
    // std::max keeps clamp's bounds ordered when the menu is larger than the screen, so it then
    // starts at 0, or at work.top vertically.
    x = std::clamp<int>(x, 0, std::max(0, wm.ScreenWidth() - static_cast<int>(size.cx)));
    y = std::clamp<int>(y, static_cast<int>(work.top),
                        std::max<int>(work.top, wm.ScreenHeight() - static_cast<int>(size.cy)));
    Level level;
    level.menu = menu;
    level.pad = pad;
    level.screen = RECT{x, y, x + size.cx, y + size.cy};
    t.levels.push_back(level);
    // With WS_EX_NOACTIVATE and no parent, the owner keeps activation. Keys still reach the menu
    // because the loop's GetMessage reads every message of the thread.
    HWND w = CreateWindowEx(WS_EX_NOACTIVATE, kClass, u"", WS_POPUP | WS_VISIBLE, x, y, size.cx,
                            size.cy, nullptr, nullptr, nullptr, nullptr);
    // If the window cannot be made, the level pushed just before is removed again, so no level is
    // left without a window.
    if (!w) {
        t.levels.pop_back();
        return false;
    }
    t.levels.back().window = w;
    // Capture always goes to the first level's window, so stylus messages from anywhere on the
    // screen arrive there. CALLBACK_Proc converts them to screen coordinates, which lets OnStylus
    // test every level.
    SetCapture(t.levels.front().window);
    return true;
}

// Ignores a negative index and any unselectable item. A submenu item closes the levels below this
// one and highlights itself, then opens its menu overlapping this level's right edge by scaled 4,
// with its top level with the item. If that menu is empty, nothing more happens. A plain item ends
// the loop with its id.
void Choose(Tracking& t, size_t depth, int index) {
    Level& level = t.levels[depth];
    if (index < 0)
        return;
    Menu::Item& item = level.menu->Items()[index];
    if (!Selectable(item))
        return;
    if (item.popup) {
        CloseFrom(t, depth + 1);
        level.selected = index;
        InvalidateRect(level.window, nullptr, FALSE);
        const RECT r = ItemRect(level, index);
        // The arguments are read from level before OpenLevel runs. Its push_back may move the
        // levels vector, and level is not touched afterwards.
        OpenLevel(t, item.popup, level.screen.right - look::Scale(4), level.screen.top + r.top, 0);
        return;
    }
    t.chosen = item.id;
    t.done = true;
}

// Steps through the items with wrap-around, skipping the ones that cannot be chosen. With no
// selection, down starts at the first item and up at the last. For example, with 5 items, a
// selection of 0 and a step of -1, (0 - 1 + 5) % 5 gives 4. If no item is selectable, the
// selection stays as it was after n tries.
void Move(Level& level, int step) {
    auto& items = level.menu->Items();
    const int n = static_cast<int>(items.size());
    int i = level.selected;
    for (int k = 0; k < n; ++k) {
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (Selectable(items[i])) {
            level.selected = i;
            InvalidateRect(level.window, nullptr, FALSE);
            return;
        }
    }
}

// Acts on the deepest level only. Right opens the highlighted item's submenu and nothing else;
// Enter and Space choose the highlighted item, and Choose ignores -1. Left and Escape close just
// the deepest level, or at the root end the menu with nothing chosen.
void OnKey(Tracking& t, UINT vk) {
    Level& level = t.levels.back();
    switch (vk) {
        case VK_UP:
            Move(level, -1);
            break;
        case VK_DOWN:
            Move(level, 1);
            break;
        case VK_RIGHT:
            if (level.selected >= 0 && level.menu->Items()[level.selected].popup)
                Choose(t, t.levels.size() - 1, level.selected);
            break;
        case VK_RETURN:
        case VK_SPACE:
            Choose(t, t.levels.size() - 1, level.selected);
            break;
        case VK_LEFT:
        case VK_ESCAPE:
            if (t.levels.size() > 1)
                CloseFrom(t, t.levels.size() - 1);
            else
                t.done = true;
            break;
        default:
            break;
    }
}

// The allowed wander is a square of plus or minus the scaled slop on each axis, not a circle.
bool NearPress(const Tracking& t, POINT p) {
    const int slop = look::Scale(platform::kHoldSlop);
    return std::abs(p.x - t.pressPoint.x) <= slop && std::abs(p.y - t.pressPoint.y) <= slop;
}

// Stylus in screen coordinates.
void OnStylus(Tracking& t, UINT message, POINT p) {
    // Every press clears pressOpened and records its point. A move beyond the slop clears
    // pressOpened too, so a later lift there may still choose.
    if (message == WM_LBUTTONDOWN) {
        t.pressOpened = false;
        t.pressPoint = p;
    } else if (message == WM_MOUSEMOVE && t.pressOpened && !NearPress(t, p)) {
        t.pressOpened = false;
    }
    // Tests the deepest level first, because a submenu overlaps its parent and the topmost window
    // must win.
    for (size_t d = t.levels.size(); d-- > 0;) {
        Level& level = t.levels[d];
        if (p.x < level.screen.left || p.x >= level.screen.right || p.y < level.screen.top ||
            p.y >= level.screen.bottom)
            continue;
        const int index = ItemAt(level, p.y - level.screen.top);
        if (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE) {
            // A press or move over a separator, a greyed item or the frame leaves the highlight as
            // it is.
            if (index < 0 || !Selectable(level.menu->Items()[index]))
                return;
            const bool popup = level.menu->Items()[index].popup != nullptr;
            // A press on a submenu's header opens it (again, if it was closed).
            if (popup && message == WM_LBUTTONDOWN &&
                (level.selected != index || t.levels.size() == d + 1)) {
                Choose(t, d, index);
                t.pressOpened = true;
            } else if (level.selected != index) {
                level.selected = index;
                InvalidateRect(level.window, nullptr, FALSE);
            }
        } else if (message == WM_LBUTTONUP && t.pressed && index >= 0 &&
                   !level.menu->Items()[index].popup && !(t.pressOpened && NearPress(t, p))) {
            Choose(t, d, index);
        }
        return;
    }
    // Outside every level, a press ends the menu with nothing chosen, and the release of that
    // press is marked to be swallowed. Moves and lifts outside are ignored.
    if (message == WM_LBUTTONDOWN) {
        t.done = true;  // a tap outside closes the menu
        t.closedByPress = true;
    }
}

LRESULT CALLBACK_Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Tracking* t = g_tracking;
    if (message == WM_PAINT) {
        if (t)
            for (const Level& level : t->levels)
                if (level.window == hwnd) {
                    Paint(hwnd, level);
                    return 0;
                }
        // A window with no matching level still gets BeginPaint and EndPaint, which validates its
        // update region so it is not asked to paint again.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (t && (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_MOUSEMOVE)) {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        // pressed is set only by presses that arrive during the session. A stylus already down
        // when the menu opened, as with tap-and-hold, therefore does not count.
        if (message == WM_LBUTTONDOWN)
            t->pressed = true;
        OnStylus(*t, message, p);
        return 0;
    }
    // For WM_CAPTURECHANGED, lParam is the window gaining capture. Capture passing to any window
    // other than the first level ends the menu; each OpenLevel gives capture to that first window
    // again, and that does not end it.
    if (message == WM_CAPTURECHANGED && t && !t->levels.empty() &&
        reinterpret_cast<HWND>(lParam) != t->levels.front().window) {
        t->done = true;
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void EnsureClass() {
    WNDCLASS existing;
    // The class is registered once; when GetClassInfo already finds it, the function returns
    // early.
    if (GetClassInfo(nullptr, kClass, &existing))
        return;
    WNDCLASS wc;
    wc.lpfnWndProc = CALLBACK_Proc;
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
}

// The messages the tracking loop keeps for itself instead of dispatching them. WM_CHAR is
// swallowed without any action.
bool IsKey(UINT m) {
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_HOTKEY;
}

}  // namespace

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS*) {
    // Fails for a menu that is not live, or when another session is already running.
    if (!Menu::IsLive(menu) || g_tracking)
        return FALSE;
    EnsureClass();
    Tracking t;
    t.owner = owner;
    t.flags = flags;
    // g_tracking points into this stack frame, so it is cleared on every return path before t goes
    // away.
    g_tracking = &t;
    if (!OpenLevel(t, menu, x, y, flags)) {
        g_tracking = nullptr;
        return FALSE;
    }
    bool quit = false;
    int quitCode = 0;
    MSG msg;
    while (!t.done && !t.levels.empty()) {
        // GetMessage returns 0 for WM_QUIT. The exit code is kept and posted again after cleanup.
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        // The open menu takes every key; the Back key arrives as a hot key,
        // and so do the soft keys, which close the menu as on the device.
        if (IsKey(msg.message)) {
            if (msg.message == WM_KEYDOWN) {
                // A key pressed here is recorded, so that its release after the menu closes is
                // swallowed rather than reaching the screen behind.
                t.keysHeld.insert(static_cast<UINT>(msg.wParam));
                OnKey(t, static_cast<UINT>(msg.wParam));
            } else if (msg.message == WM_KEYUP) {
                t.keysHeld.erase(static_cast<UINT>(msg.wParam));
            } else if (msg.message == WM_HOTKEY) {
                // For WM_HOTKEY, the low word of lParam holds the modifiers, including MOD_KEYUP,
                // and the high word holds the virtual key. Back goes through OnKey and so closes
                // one level; any other hot key ends the whole menu.
                const UINT vk = HIWORD(static_cast<uintptr_t>(msg.lParam));
                if (LOWORD(static_cast<uintptr_t>(msg.lParam)) & MOD_KEYUP) {
                    t.keysHeld.erase(vk);
                } else {
                    t.keysHeld.insert(vk);
                    if (vk == VK_ESCAPE)
                        OnKey(t, VK_ESCAPE);
                    else
                        t.done = true;
                }
            }
            continue;
        }
        DispatchMessage(&msg);
    }
    // Capture is released only while the first level's window still holds it, and before CloseFrom
    // destroys that window.
    if (GetCapture() && !t.levels.empty() && GetCapture() == t.levels.front().window)
        ReleaseCapture();
    CloseFrom(t, 0);
    g_tracking = nullptr;
    auto& wm = platform::WindowManager::Instance();
    for (UINT vk : t.keysHeld)
        wm.SwallowKeyRelease(vk);
    if (t.closedByPress)
        wm.SwallowStylusRelease();
    if (quit)
        PostQuitMessage(quitCode);  // the loops below end too
    // chosen is reported only when the loop ended through done. A quit, or a loop that ended with
    // no levels left, reports 0, as does Escape at the root, where chosen was never set.
    const UINT chosen = t.done ? t.chosen : 0;
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen && IsWindow(owner))
        PostMessage(owner, WM_COMMAND, chosen, 0);
    return chosen ? TRUE : FALSE;
}

// The reserved value and the rectangle are dropped.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

void EndMenu() {
    // Only raises the flag; the loop sees it after the message it is handling, or when the next
    // message arrives.
    if (g_tracking)
        g_tracking->done = true;
}
