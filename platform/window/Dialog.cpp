/*
 * Builds dialog windows from parsed templates and runs them modal or modeless. MakeDialog creates
 * a hidden popup of the internal "Dialog" class, attaches a DialogState, creates one child control
 * per template item and sends WM_INITDIALOG. DefDlgProc, the class's window procedure, passes each
 * message to the dialog procedure first and falls back to default handling. EndDialog only marks
 * the DialogState; the modal loop polls that mark after each message and destroys the window
 * itself. IsDialogMessage gives Tab, arrows, Enter and Escape their dialog meaning before a
 * message reaches a control.
 */
#include "platform/window/Dialog.h"

#include <algorithm>

#include "platform/gfx/Gdi.h"
#include "platform/window/Window.h"
#include "platform/window/WindowCreate.h"
#include "platform/window/WindowManager.h"

using platform::DialogState;
using platform::Window;
using platform::WindowManager;

namespace platform {

// Base units of the layer's dialog font: 6 pixels average width, 13 high.
int DialogUnitsToPixelsX(int units) {
    // Integer division truncates: 100 units give 150 pixels across and 162 down (162.5 rounded
    // toward zero).
    return units * 6 / 4;
}
int DialogUnitsToPixelsY(int units) {
    return units * 13 / 8;
}
}  // namespace platform

namespace {

// Notification code for the high word of the WM_COMMAND wParam that WM_CLOSE, Enter and Escape
// send.
constexpr WORD BN_CLICKED = 0;

LRESULT DialogWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefDlgProc(h, m, w, l);
}

const platform::WindowClass* DialogClass() {
    // Built on first use and kept for the process; every dialog uses this one class, with
    // DefDlgProc as its procedure.
    static platform::WindowClass cls = [] {
        platform::WindowClass c;
        c.name = u"Dialog";
        c.info.lpfnWndProc = DialogWindowProc;
        return c;
    }();
    return &cls;
}

// For these messages the dialog procedure's own return value is the result, unless it set
// DWL_MSGRESULT.
bool ReturnsDirectly(UINT message) {
    return message == WM_INITDIALOG ||
           (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

HWND MakeDialog(HINSTANCE instance, LPCDLGTEMPLATE t, HWND owner, DLGPROC proc, LPARAM param) {
    auto& wm = WindowManager::Instance();
    if (!t)
        return nullptr;
    // A dead owner is dropped, so the dialog is placed in the work area and has no owner.
    if (owner && !wm.IsLive(owner))
        owner = nullptr;
    const int width = platform::DialogUnitsToPixelsX(t->cx);
    const int height = platform::DialogUnitsToPixelsY(t->cy);
    RECT base = wm.WorkArea();
    if (owner)
        base = owner->TopLevel()->ScreenRect();
    int x = base.left + platform::DialogUnitsToPixelsX(t->x);
    int y = base.top + platform::DialogUnitsToPixelsY(t->y);
    // DS_CENTER ignores the template position and centres in the base: a 150 pixel wide dialog in
    // a 240 pixel wide area starts 45 pixels in.
    if (t->style & DS_CENTER) {
        x = base.left + (base.right - base.left - width) / 2;
        y = base.top + (base.bottom - base.top - height) / 2;
    }
    // WS_VISIBLE is removed so the window stays hidden through creation and WM_INITDIALOG, and
    // WS_CHILD gives way to WS_POPUP.
    const DWORD style = (t->style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    HWND dialog =
        platform::CreateWindowOfClass(DialogClass(), t->exStyle, t->title.c_str(), style, x, y,
                                      width, height, owner, nullptr, instance, nullptr);
    if (!dialog)
        return nullptr;
    // The state is attached only after the window exists, so messages sent during creation reach
    // DefDlgProc without a dialog procedure.
    dialog->dialog = std::make_unique<DialogState>();
    dialog->dialog->proc = proc;
    for (const auto& item : t->items) {
        const platform::WindowClass* cls = wm.FindClass(item.className);
        // Item positions get no base offset because each control is a child of the dialog; the
        // item id travels in the HMENU argument.
        HWND control = platform::CreateWindowOfClass(
            cls, item.exStyle, item.text.c_str(), item.style | WS_CHILD,
            platform::DialogUnitsToPixelsX(item.x), platform::DialogUnitsToPixelsY(item.y),
            platform::DialogUnitsToPixelsX(item.cx), platform::DialogUnitsToPixelsY(item.cy),
            dialog, reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), instance, nullptr);
        // One control that cannot be made, or a dialog destroyed meanwhile, fails the whole dialog
        // and destroys what was built.
        if (!control || !wm.IsLive(dialog)) {
            if (wm.IsLive(dialog))
                DestroyWindow(dialog);
            return nullptr;
        }
    }
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    dialog->dialog->defaultFocus = first;
    // The first tab stop is offered as the focus control, and a nonzero reply means it gets the
    // focus; the procedure may destroy the dialog here, hence the checks that follow.
    const LRESULT setFocus =
        SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!wm.IsLive(dialog))
        return nullptr;
    if (setFocus && first && wm.IsLive(first))
        SetFocus(first);
    return wm.IsLive(dialog) ? dialog : nullptr;
}

}  // namespace

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner,
                               DLGPROC proc, LPARAM param) {
    auto& wm = WindowManager::Instance();
    HWND dialog = MakeDialog(instance, dialogTemplate, owner, proc, param);
    if (!dialog)
        return -1;
    // EndDialog may already have run inside WM_INITDIALOG; the window is then never shown and the
    // loop never runs.
    dialog->dialog->modal = true;
    Window* ownerTop = owner && wm.IsLive(owner) ? owner->TopLevel() : nullptr;
    // Only an owner that was enabled is disabled, and only that one is enabled again afterwards.
    const bool disabledOwner = ownerTop && IsWindowEnabled(ownerTop);
    if (disabledOwner)
        EnableWindow(ownerTop, FALSE);
    bool ended = dialog->dialog->ended;
    INT_PTR result = dialog->dialog->result;
    if (!ended)
        ShowWindow(dialog, SW_SHOW);
    MSG msg;
    while (!ended && wm.IsLive(dialog)) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // every loop below ends too
            break;
        }
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // EndDialog just sets flags, so they are read back after every message; if the dialog
        // dies, the last values read stand.
        if (wm.IsLive(dialog) && dialog->dialog) {
            ended = dialog->dialog->ended;
            result = dialog->dialog->result;
        }
    }
    if (disabledOwner && wm.IsLive(ownerTop))
        EnableWindow(ownerTop, TRUE);
    if (wm.IsLive(dialog))
        DestroyWindow(dialog);
    // A dialog destroyed without EndDialog, or left through WM_QUIT, returns 0.
    return ended ? result : 0;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCTSTR templateName, HWND owner, DLGPROC proc,
                       LPARAM param) {
    // Only integer resource ids are looked up; a template named by a string gives -1.
    if (!IS_INTRESOURCE(templateName))
        return -1;
    platform::DialogTemplate t;
    if (!platform::LoadDialogTemplate(
            instance, static_cast<WORD>(reinterpret_cast<uintptr_t>(templateName)), t))
        return -1;
    return DialogBoxIndirectParam(instance, &t, owner, proc, param);
}

HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner,
                               DLGPROC proc, LPARAM param) {
    HWND dialog = MakeDialog(instance, dialogTemplate, owner, proc, param);
    // Shown only when the template carries WS_VISIBLE; a null template makes MakeDialog return
    // null before the style is read.
    if (dialog && (dialogTemplate->style & WS_VISIBLE))
        ShowWindow(dialog, SW_SHOW);
    return dialog;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    Window* w = WindowManager::Instance().Live(dialog);
    if (!w || !w->dialog)
        return FALSE;
    // Nothing is destroyed here: a modal loop notices the flag, while a modeless dialog stays
    // until the caller destroys it.
    w->dialog->ended = true;
    w->dialog->result = result;
    return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& wm = WindowManager::Instance();
    Window* w = wm.Live(dialog);
    if (!w)
        return 0;
    if (w->dialog && w->dialog->proc) {
        // Reset before each call so a DWL_MSGRESULT set for an earlier message is not returned for
        // this one.
        w->dialog->msgResult = 0;
        const BOOL handled = w->dialog->proc(dialog, message, wParam, lParam);
        // If the procedure destroyed the dialog, its return value is the only result left.
        if (!wm.IsLive(w) || !w->dialog)
            return handled;
        if (ReturnsDirectly(message))
            return w->dialog->msgResult ? w->dialog->msgResult : handled;
        if (handled)
            return w->dialog->msgResult;
    }
    switch (message) {
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(dialog, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_WINDOW));
            return 1;
        }
        case WM_CLOSE:
            // Closing acts as a click on Cancel, so the dialog procedure decides whether the
            // dialog ends.
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return 0;
        case WM_SETFOCUS:
            // Focus given to the dialog itself moves on to the first tab stop found at creation,
            // as long as it is still a live child.
            if (w->dialog && w->dialog->defaultFocus && wm.IsLive(w->dialog->defaultFocus) &&
                IsChild(dialog, w->dialog->defaultFocus))
                SetFocus(w->dialog->defaultFocus);
            return 0;
        // For WM_INITDIALOG this runs only without a dialog procedure, and 0 means MakeDialog sets
        // no focus.
        case WM_INITDIALOG:
        case WM_GETDLGCODE:
            return 0;
        default:
            return DefWindowProc(dialog, message, wParam, lParam);
    }
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    Window* d = WindowManager::Instance().Live(dialog);
    if (!d)
        return nullptr;
    std::vector<Window*> stops;
    // Only direct children in their stored order count, and only visible, enabled ones with
    // WS_TABSTOP.
    for (Window* c : d->children)
        if ((c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED))
            stops.push_back(c);
    if (stops.empty())
        return nullptr;
    auto it = std::find(stops.begin(), stops.end(), control);
    // A control that is not a stop, null included, starts the cycle at the first stop, or at the
    // last when moving back.
    if (it == stops.end())
        return previous ? stops.back() : stops.front();
    const size_t i = static_cast<size_t>(it - stops.begin());
    const size_t n = stops.size();
    // The order wraps: with three stops, forward from the third gives the first and back from the
    // first gives the third.
    return stops[previous ? (i + n - 1) % n : (i + 1) % n];
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    auto& wm = WindowManager::Instance();
    if (!msg || !wm.IsLive(dialog) || !wm.IsLive(msg->hwnd))
        return FALSE;
    HWND target = msg->hwnd;
    // Messages for windows outside the dialog are left to the caller's loop; every other message
    // is handled here and returns TRUE.
    if (target != dialog && !IsChild(dialog, target))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        const UINT vk = static_cast<UINT>(msg->wParam);
        // The control gets the message in lParam so it can decide on this very key.
        const LRESULT code =
            SendMessage(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        // If asking destroyed the control, the key counts as used.
        if (!wm.IsLive(target))
            return TRUE;
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
            switch (vk) {
                case VK_TAB:
                    if (code & DLGC_WANTTAB)
                        break;
                    if (HWND next = GetNextDlgTabItem(dialog, target, FALSE))
                        SetFocus(next);
                    return TRUE;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if (code & DLGC_WANTARROWS)
                        break;
                    // Left and up go to the previous stop, right and down to the next; on the
                    // dialog itself, or with no other stop, the key is dispatched instead.
                    const BOOL back = vk == VK_LEFT || vk == VK_UP;
                    HWND next =
                        target == dialog ? nullptr : GetNextDlgTabItem(dialog, target, back);
                    if (next && next != target) {
                        SetFocus(next);
                        return TRUE;
                    }
                    break;
                }
                case VK_RETURN:
                    // Enter and Escape go to the dialog as IDOK and IDCANCEL, whichever control
                    // has the focus.
                    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    return TRUE;
                case VK_ESCAPE:
                    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                    return TRUE;
                default:
                    break;
            }
        }
        // Keys the dialog does not take are translated, so the control also gets their WM_CHAR,
        // then dispatched.
        TranslateMessage(msg);
        DispatchMessage(msg);
        return TRUE;
    }
    if (msg->message == WM_CHAR) {
        const char16_t c = static_cast<char16_t>(msg->wParam);
        // The Tab, Enter and Escape characters that translation produces are dropped unless the
        // control asks for them, since their key-down already did the dialog's work.
        if (c == u'\t' || c == u'\r' || c == 0x1B) {
            const LRESULT code =
                SendMessage(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
            if (!wm.IsLive(target))
                return TRUE;
            if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_WANTCHARS)) &&
                !(c == u'\t' && (code & DLGC_WANTTAB)))
                return TRUE;  // the key itself was the dialog's
        }
    }
    // Other messages are dispatched without TranslateMessage.
    DispatchMessage(msg);
    return TRUE;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCTSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPTSTR buffer, int capacity) {
    HWND item = GetDlgItem(dialog, id);
    // A missing item leaves an empty string in any usable buffer and returns 0.
    if (!item) {
        if (buffer && capacity > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(item, buffer, capacity));
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    // 0 both for a missing item and for a control that replied 0.
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
    if (!WindowManager::Instance().IsLive(dialog) || !rect)
        return FALSE;
    // Each edge is converted on its own by the template's rule: {0, 0, 40, 16} becomes {0, 0, 60,
    // 26}.
    rect->left = platform::DialogUnitsToPixelsX(rect->left);
    rect->right = platform::DialogUnitsToPixelsX(rect->right);
    rect->top = platform::DialogUnitsToPixelsY(rect->top);
    rect->bottom = platform::DialogUnitsToPixelsY(rect->bottom);
    return TRUE;
}
