/*
 * Ties a C++ object to a native window: EnsureClassRegistered registers the class once with
 * WindowProc as its procedure, Create passes the object as the creation parameter, and WindowProc
 * stores it in the window's user data on WM_CREATE and looks it up there for every later message.
 * Each message is unpacked and handed to a virtual slot; for several slots a nonzero result means
 * handled and zero falls back to DefWindowProc. Object and window unlink from both ends: the
 * destructor clears the user data before destroying the window, and WM_NCDESTROY clears the
 * object's handle. The wait cursor and the settings-change record are file-wide state shared by
 * every control.
 */
#include "ui/CustomControl.h"

#include <cstring>

#include "platform/gfx/Gdi.h"
#include "platform/window/Shell.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"

namespace {

// One activation record for all controls, reset on each WM_CREATE and handed to the shell on every
// WM_SETTINGCHANGE.
SHACTIVATEINFO activateInfo;
// The cursor that was in place when the wait cursor went up; shared by every control, so on and
// off calls are meant to pair.
HCURSOR savedCursor = nullptr;

// Null until WM_CREATE stores the object, and again once WM_NCDESTROY or the destructor clears it;
// WindowProc then falls back to DefWindowProc.
CustomControl* ObjectOf(HWND hwnd) {
    return reinterpret_cast<CustomControl*>(GetWindowLong(hwnd, GWL_USERDATA));
}

}  // namespace

CustomControl::CustomControl(const char16_t* name) : className(name) {}

CustomControl::~CustomControl() {
    if (window) {
        HWND w = window;
        // Cleared first so nothing in this object points at a window that is being destroyed.
        window = nullptr;
        // The window must not reach this half-destroyed object any more.
        SetWindowLong(w, GWL_USERDATA, 0);
        DestroyWindow(w);
    }
}

// A class already registered under the same name counts as success, so every instance after the
// first skips registration; a null name fails.
bool CustomControl::EnsureClassRegistered() {
    if (!className)
        return false;
    HINSTANCE instance = AppProfile().Instance();
    WNDCLASS existing;
    if (GetClassInfo(instance, className, &existing))
        return true;
    WNDCLASS wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = className;
    return RegisterClass(&wc) != 0;
}

bool CustomControl::Create(HWND parent, LPCTSTR text, int x, int y, int width, int height,
                           DWORD style, DWORD exStyle, int id) {
    if (!className || !EnsureClassRegistered())
        return false;
    // The last argument reaches WindowProc as CREATESTRUCT::lpCreateParams, which is how WM_CREATE
    // finds this object; the id travels in the menu slot, as child windows use it.
    HWND hwnd = CreateWindowEx(exStyle, className, text, style, x, y, width, height, parent,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)),
                               AppProfile().Instance(), this);
    if (!hwnd)
        return false;
    window = hwnd;
    // parentWindow keeps the creation parent, while Parent() asks the system each time.
    parentWindow = parent;
    return true;
}

void CustomControl::Redraw(bool erase) {
    InvalidateRect(window, nullptr, erase);
    UpdateWindow(window);
}

// Zeroes the rectangle first, so a failed GetClientRect, such as with no window, yields an empty
// one and Width and Height read 0.
void CustomControl::ClientRect(RECT* out) {
    *out = RECT{};
    GetClientRect(window, out);
}

void CustomControl::Show(bool show) {
    ShowWindow(window, show ? SW_SHOW : SW_HIDE);
}

void CustomControl::Move(int x, int y, int width, int height) {
    MoveWindow(window, x, y, width, height, FALSE);
}

// A client rectangle always starts at 0,0, so bottom and right are the height and width.
int CustomControl::Height() {
    RECT r;
    ClientRect(&r);
    return r.bottom;
}

int CustomControl::Width() {
    RECT r;
    ClientRect(&r);
    return r.right;
}

HWND CustomControl::Parent() {
    return GetParent(window);
}

int CustomControl::OnWindowPosChanged(LPARAM) {
    return 0;
}
int CustomControl::OnKey(UINT, int) {
    return 0;
}
int CustomControl::OnGetDlgCode(WPARAM) {
    return 0;
}
// Lets the system fill the background with the class brush, white from EnsureClassRegistered.
int CustomControl::OnEraseBackground(HDC dc) {
    return static_cast<int>(DefWindowProc(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
}
int CustomControl::OnPaint() {
    return 0;
}
// Messages WindowProc does not route land here; the default hands them to DefWindowProc.
LRESULT CustomControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}
// Its nonzero result makes WindowProc pass WM_CLOSE on to DefWindowProc, which destroys the
// window; an override returning 0 keeps the window open.
int CustomControl::OnClose() {
    PostQuitMessage(0);
    return 1;
}
int CustomControl::OnCommand(int, int) {
    return 0;
}
int CustomControl::OnInitMenuPopup(int, HMENU) {
    return 0;
}
int CustomControl::OnActivate(int, LPARAM) {
    return 0;
}
int CustomControl::OnBackKey(WPARAM, LPARAM) {
    return 0;
}
int CustomControl::OnSize() {
    return 0;
}
int CustomControl::OnFocus(int, HWND) {
    return 0;
}
void CustomControl::OnMouse(int, int, int) {}

void CustomControl::Focus() {
    SetFocus(window);
}

void CustomControl::Invalidate(const RECT* rect, bool erase) {
    InvalidateRect(window, rect, erase);
}

void CustomControl::Update() {
    UpdateWindow(window);
}

void CustomControl::SetWaitCursor(bool on) {
    if (on) {
        savedCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    } else {
        SetCursor(savedCursor);
    }
}

// biSize 40 is the size of BITMAPINFOHEADER; a positive height makes the section bottom-up.
HBITMAP CustomControl::CreateDib(int width, int height, int bitsPerPixel) {
    BITMAPINFO info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.bmiHeader.biXPelsPerMeter = 100;
    info.bmiHeader.biYPelsPerMeter = 100;
    // For 16 bits BI_BITFIELDS with three masks in bmiColors gives the 5-6-5 layout in place of a
    // palette.
    if (bitsPerPixel == 16) {
        info.bmiHeader.biCompression = BI_BITFIELDS;
        info.bmiHeader.biClrUsed = 3;
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        static_assert(sizeof(info.bmiColors) == sizeof(masks));
        std::memcpy(info.bmiColors, masks, sizeof(masks));
    } else if (bitsPerPixel == 24) {
        info.bmiHeader.biCompression = BI_RGB;
    } else {
        info.bmiHeader.biCompression = BI_RGB;
        info.bmiHeader.biClrUsed = 1;
    }
    // The screen DC serves only the creation call and is released at once.
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// Messages before WM_CREATE, such as WM_NCCREATE, find no object and go to DefWindowProc.
LRESULT CustomControl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Returning 0 lets creation go on; the object is linked before any routed message can arrive.
    if (message == WM_CREATE) {
        activateInfo = SHACTIVATEINFO{};
        activateInfo.cbSize = 12;
        auto* create = reinterpret_cast<CREATESTRUCT*>(lParam);
        auto* self = static_cast<CustomControl*>(create->lpCreateParams);
        SetWindowLong(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (self)
            self->window = hwnd;
        return 0;
    }
    CustomControl* self = ObjectOf(hwnd);
    if (!self)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_SIZE:
            return self->OnSize();
        case WM_ACTIVATE:
            // The flag is 1 only for WA_ACTIVE, so activation by a click (WA_CLICKACTIVE) arrives
            // as 0.
            return self->OnActivate(LOWORD(wParam) == WA_ACTIVE, lParam)
                       ? 0
                       : DefWindowProc(hwnd, message, wParam, lParam);
        case WM_SETFOCUS:
            return self->OnFocus(1, reinterpret_cast<HWND>(wParam));
        case WM_KILLFOCUS:
            return self->OnFocus(0, reinterpret_cast<HWND>(wParam));
        case WM_PAINT:
            // OnPaint returns nonzero when it painted; the default 0 lets DefWindowProc validate
            // the window.
            return self->OnPaint() ? 0 : DefWindowProc(hwnd, message, wParam, lParam);
        case WM_CLOSE:
            // The reverse sense of the other slots: nonzero from OnClose lets the default close go
            // ahead.
            return self->OnClose() ? DefWindowProc(hwnd, message, wParam, lParam) : 0;
        case WM_ERASEBKGND:
            return self->OnEraseBackground(reinterpret_cast<HDC>(wParam));
        case WM_SETTINGCHANGE:
            SHHandleWMSettingChange(hwnd, wParam, lParam, &activateInfo);
            return 0;
        case WM_WINDOWPOSCHANGED:
            return self->OnWindowPosChanged(lParam) ? 0
                                                    : DefWindowProc(hwnd, message, wParam, lParam);
        case WM_GETDLGCODE:
            return self->OnGetDlgCode(wParam);
        case WM_KEYDOWN:
            // The second argument is 1 for a press and 0 for a release.
            return self->OnKey(static_cast<UINT>(wParam), 1);
        case WM_KEYUP:
            return self->OnKey(static_cast<UINT>(wParam), 0);
        case WM_COMMAND:
            return self->OnCommand(LOWORD(wParam), HIWORD(wParam));
        case WM_INITMENUPOPUP:
            // lParam's low word is the submenu's index; the slot's result is ignored.
            self->OnInitMenuPopup(LOWORD(lParam), reinterpret_cast<HMENU>(wParam));
            return 0;
        case WM_MOUSEMOVE:
            // GET_X_LPARAM keeps the sign, so points left of or above the client area arrive
            // negative.
            self->OnMouse(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), 0);
            return 0;
        case WM_LBUTTONDOWN:
            self->OnMouse(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), 1);
            return 0;
        case WM_LBUTTONUP:
            self->OnMouse(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), 2);
            return 0;
        case WM_HOTKEY:
            // Only the Escape hotkey reaches OnBackKey; HIWORD(lParam) holds the virtual key.
            if (HIWORD(lParam) == VK_ESCAPE) {
                self->OnBackKey(wParam, lParam);
                return 0;
            }
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_NCDESTROY:
            // The window is gone; the object may live on without it.
            if (self->window == hwnd)
                self->window = nullptr;
            // Clearing the user data makes any later message for this handle fall back to
            // DefWindowProc.
            SetWindowLong(hwnd, GWL_USERDATA, 0);
            return DefWindowProc(hwnd, message, wParam, lParam);
        default:
            return self->OnMessage(message, wParam, lParam);
    }
}
