/*
 * Implements the handheld shell's window helpers on top of the window manager. SHInitDialog
 * records a full-screen mode on a top-level window and sizes it to the work area, leaving room at
 * the bottom in one mode. SHHandleWMSettingChange fits the window again later when the work area
 * has changed. CreateTopBar makes one topmost bar that does not take activation; its procedure
 * paints the title of the front window. SHNavigateBack hands the foreground to another program's
 * window.
 */
#include "platform/window/Shell.h"

#include <algorithm>

#include "platform/gfx/Gdi.h"
#include "platform/window/Window.h"
#include "platform/window/WindowManager.h"

using platform::Window;
using platform::WindowManager;

namespace {

// Window::fullScreen modes are stored as the SHInitDialog flag that set them.
constexpr DWORD kLeaveBarRoom = SHIDIF_SIZEDLG;

RECT FullScreenRect(const Window* w) {
    auto& wm = WindowManager::Instance();
    RECT r = wm.WorkArea();
    // The bar height is also taken from the bottom for the soft-key bar: with a work area bottom
    // of 320 and a bar of 26, the window ends at 294.
    if (w->fullScreenFlags == kLeaveBarRoom)
        r.bottom -= wm.TopBarHeight();
    return r;
}

void FitToScreen(Window* w) {
    const RECT r = FullScreenRect(w);
    SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TopBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT)
        return DefWindowProc(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH brush = CreateSolidBrush(RGB(16, 40, 96));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        auto& wm = WindowManager::Instance();
        // A foreign window in front wins over this program's active window, so the bar shows the
        // title of whatever is at the front.
        Window* front = wm.foreign_ ? wm.foreign_ : wm.active;
        if (front && wm.IsLive(front) && !front->text.empty()) {
            // The title grows with the bar, so it stays legible on dense screens.
            LOGFONT lf;
            // A negative height asks for that character height: a 40-pixel bar gives 40*9/20 = 18,
            // and a 16-pixel bar gives 7, raised to the floor of 9.
            lf.lfHeight = -std::max<LONG>(9, (r.bottom - r.top) * 9 / 20);
            lf.lfWeight = FW_SEMIBOLD;
            HFONT font = CreateFontIndirect(&lf);
            HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(255, 255, 255));
            // The title is indented by a quarter of the bar height, which is 10 pixels on a
            // 40-pixel bar.
            r.left += (r.bottom - r.top) / 4;
            DrawText(dc, front->text.c_str(), -1, &r,
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (font) {
                SelectObject(dc, old);
                DeleteObject(font);
            }
        }
    }
    EndPaint(hwnd, &ps);
    return 0;
}

}  // namespace

BOOL SHInitDialog(SHINITDLGINFO* info) {
    if (!info || !(info->dwMask & SHIDIM_FLAGS))
        return FALSE;
    Window* w = WindowManager::Instance().Live(info->hDlg);
    if (!w || w->IsChild())
        return FALSE;
    // Both full-screen flags end up as one mode. Flags with neither bit return TRUE without
    // touching the window or its stored mode.
    if (info->dwFlags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR))
        w->fullScreenFlags = SHIDIF_SIZEDLGFULLSCREEN;
    else if (info->dwFlags & SHIDIF_SIZEDLG)
        w->fullScreenFlags = kLeaveBarRoom;
    else
        return TRUE;
    FitToScreen(w);
    return TRUE;
}

BOOL SHHandleWMActivate(HWND, WPARAM, LPARAM, SHACTIVATEINFO*, DWORD) {
    return TRUE;
}

BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM, LPARAM, SHACTIVATEINFO*) {
    Window* w = WindowManager::Instance().Live(hwnd);
    if (!w || w->IsChild() || !w->fullScreenFlags)
        return TRUE;
    const RECT want = FullScreenRect(w);
    const RECT& have = w->rect;
    // The window is refitted only when its rect differs, so repeated setting changes cause no
    // extra WM_SIZE or WM_MOVE.
    if (want.left != have.left || want.top != have.top || want.right != have.right ||
        want.bottom != have.bottom)
        FitToScreen(w);
    return TRUE;
}

void SHSendBackToFocusWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    if (HWND focus = GetFocus())
        SendMessage(focus, message, wParam, lParam);
}

// The state argument is ignored; the result only says whether the handle is a live window.
BOOL SHFullScreen(HWND hwnd, DWORD) {
    return IsWindow(hwnd);
}

void SHNavigateBack() {
    WindowManager::Instance().ForeignWindowTakesForeground();
}

namespace platform {

HWND CreateTopBar() {
    auto& wm = WindowManager::Instance();
    // The bar is made once; later calls return it.
    if (wm.topBar)
        return wm.topBar;
    static const char16_t kClass[] = u"Taskbar";
    // The class is registered only when missing, because registering a name twice fails.
    if (!wm.FindClass(kClass)) {
        WNDCLASS wc;
        wc.lpfnWndProc = TopBarProc;
        wc.lpszClassName = kClass;
        RegisterClass(&wc);
    }
    HWND bar =
        CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClass, u"", WS_POPUP, 0, 0,
                       wm.ScreenWidth(), wm.TopBarHeight(), nullptr, nullptr, nullptr, nullptr);
    if (!bar)
        return nullptr;
    bar->processId = wm.foreignProcessId + 1;  // the shell's, not the program's
    wm.topBar = bar;
    // SW_SHOWNA shows the bar without activating it, so the program's active window keeps
    // activation.
    ShowWindow(bar, SW_SHOWNA);
    return bar;
}

}  // namespace platform
