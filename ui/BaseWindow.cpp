/*
 * Gives every screen one dialog procedure. DoModal passes the object through WM_INITDIALOG, which
 * stores it in GWL_USERDATA, and each later message is routed from that pointer to a virtual
 * handler with unpacked arguments. Messages before WM_INITDIALOG or after WM_NCDESTROY find no
 * object and get 0. One SHACTIVATEINFO in file state serves the shell's activate and
 * setting-change handling.
 */
#include "ui/BaseWindow.h"

#include "platform/controls/ControlDefs.h"
#include "platform/window/Dialog.h"
#include "platform/window/Shell.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"

namespace {

SHACTIVATEINFO activateInfo;

BaseWindow* ObjectOf(HWND hwnd) {
    return reinterpret_cast<BaseWindow*>(GetWindowLong(hwnd, GWL_USERDATA));
}

}  // namespace

int BaseWindow::OnEraseBackground(HDC) {
    return 0;
}
int BaseWindow::OnPaint() {
    return 1;
}

int BaseWindow::OnCommand(int id, int) {
    if (id == IDOK || id == IDCANCEL) {
        // DoModal then returns this id, 1 or 2.
        EndDialog(window, id);
        return 1;
    }
    return 0;
}

int BaseWindow::FilterCommand(WPARAM, LPARAM) {
    return 1;
}

int BaseWindow::OnInitDialog() {
    SHINITDLGINFO info;
    info.dwMask = SHIDIM_FLAGS;
    info.hDlg = window;
    info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
    SHInitDialog(&info);
    // Returning 0 from WM_INITDIALOG tells the dialog manager not to set the default focus.
    return 0;
}

int BaseWindow::OnKey(UINT, int) {
    return 0;
}
int BaseWindow::OnGetDlgCode(WPARAM) {
    return 0;
}
LRESULT BaseWindow::OnMessage(UINT, WPARAM, LPARAM) {
    return 0;
}
int BaseWindow::OnInitMenuPopup(int, HMENU) {
    return 0;
}

void BaseWindow::ShowChild(int id, bool show) {
    ShowWindow(GetDlgItem(window, id), show ? SW_SHOW : SW_HIDE);
}

int BaseWindow::OnBackKey(WPARAM, LPARAM) {
    return 0;
}

int BaseWindow::OnActivate(int active, LPARAM) {
    if (ActivityWatch* watch = AppActivityWatch())
        watch->OnAppActivate(active != 0);
    return 1;
}

int BaseWindow::OnSize() {
    return 1;
}

INT_PTR BaseWindow::DoModal(HWND parent, int templateId) {
    return DialogBoxParam(AppProfile().Instance(), MAKEINTRESOURCE(templateId), parent, DialogProc,
                          reinterpret_cast<LPARAM>(this));
}

int BaseWindow::ClientWidth() {
    RECT r;
    GetClientRect(window, &r);
    // The client rectangle starts at 0,0, so right and bottom are the width and height.
    return r.right;
}

int BaseWindow::ClientHeight() {
    RECT r;
    GetClientRect(window, &r);
    return r.bottom;
}

void BaseWindow::ChildRect(int id, RECT* out) {
    HWND child = GetDlgItem(window, id);
    RECT r;
    if (!child || !GetWindowRect(child, &r))
        return;
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(window, &corners[0]);
    ScreenToClient(window, &corners[1]);
    *out = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void BaseWindow::OverrideBackKey() {
    // Without a soft-key bar, Back keeps its default behaviour.
    if (!softKeyBar)
        return;
    SendMessage(softKeyBar, SHCMBM_OVERRIDEKEY, VK_ESCAPE,
                MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
}

BOOL BaseWindow::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    BaseWindow* self = ObjectOf(hwnd);
    if (message == WM_INITDIALOG) {
        // Cleared on every new dialog before the shell functions use it.
        activateInfo = SHACTIVATEINFO{};
        activateInfo.cbSize = 12;
        self = reinterpret_cast<BaseWindow*>(lParam);
        // Stored before the null check, so with a null lParam every later message still finds no
        // object and returns 0.
        SetWindowLong(hwnd, GWL_USERDATA, lParam);
        if (!self)
            return 0;
        self->window = hwnd;
        return self->OnInitDialog();
    }
    if (!self)
        return 0;
    switch (message) {
        case WM_ACTIVATE:
            SHHandleWMActivate(hwnd, wParam, lParam, &activateInfo, 0);
            self->OnActivate(LOWORD(wParam) == WA_ACTIVE, lParam);
            return 0;
        case WM_SETTINGCHANGE:
            SHHandleWMSettingChange(hwnd, wParam, lParam, &activateInfo);
            return 0;
        case WM_COMMAND:
            // FilterCommand sees the raw parameters; OnCommand gets the control id and the
            // notification code.
            if (self->FilterCommand(wParam, lParam))
                self->OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_HOTKEY:
            // For WM_HOTKEY the high word of lParam is the virtual key; other hot keys are
            // dropped.
            if (HIWORD(lParam) == VK_ESCAPE)
                self->OnBackKey(wParam, lParam);
            return 0;
        case WM_ERASEBKGND:
            return self->OnEraseBackground(reinterpret_cast<HDC>(wParam));
        case WM_PAINT:
            self->OnPaint();
            return 0;
        case WM_KEYDOWN:
            return self->OnKey(static_cast<UINT>(wParam), 1);
        case WM_KEYUP:
            return self->OnKey(static_cast<UINT>(wParam), 0);
        case WM_GETDLGCODE: {
            // A dialog answers through its message result.
            const int code = self->OnGetDlgCode(wParam);
            SetWindowLong(hwnd, DWL_MSGRESULT, code);
            // Only a nonzero code returns TRUE, so a zero code leaves the key to the dialog's
            // default handling.
            return code != 0;
        }
        case WM_INITMENUPOPUP:
            // The low word of lParam is the submenu's index.
            self->OnInitMenuPopup(LOWORD(lParam), reinterpret_cast<HMENU>(wParam));
            return 0;
        case WM_SIZE:
            return self->OnSize();
        case WM_NCDESTROY:
            // From here on the object is no longer reached; window is cleared only if it still
            // names this dialog.
            SetWindowLong(hwnd, GWL_USERDATA, 0);
            if (self->window == hwnd)
                self->window = nullptr;
            return 0;
        default:
            // Any other message goes to OnMessage, its result narrowed to BOOL as the dialog's
            // return value.
            return static_cast<BOOL>(self->OnMessage(message, wParam, lParam));
    }
}
