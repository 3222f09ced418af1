/*
 * Implements the note editor dialog: a subclassed Edit control under a title band, with a Menu
 * soft key for select, cut, copy and paste. Run stores the caller's string pointer and area before
 * DoModal. OnInitDialog builds the editor in that area and installs NoteKeyProc, which finds the
 * dialog through the file-level openEditor pointer, so only one editor is served at a time. Select
 * turns on selection mode, in which the key procedure holds Shift while arrow keys are pressed so
 * the Edit extends its selection. A LockHolder seals the typed text while the program is locked.
 */
#include "screens/cards/NoteEditor.h"

#include "localization/Localizer.h"
#include "platform/controls/Clipboard.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/window/Dialog.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowDC.h"
#include "screens/cards/CardScreenKit.h"
#include "shell/ActivityWatch.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/SoftKeys.h"

using namespace cards;

namespace {

constexpr COLORREF kNoteBlue = RGB(221, 238, 255);
NoteEditor* openEditor = nullptr;  // the one open note editor, for its key procedure

const MenuEntry kNoteMenu[] = {
    {kCmdSelect, "IDS_CAP_SELECT"}, {kCmdCut, "IDS_CAP_CUT"},     {kCmdCopy, "IDS_CAP_COPY"},
    {kCmdPaste, "IDS_CAP_PASTE"},   {IDCANCEL, "IDS_CAP_CANCEL"},
};

}  // namespace

NoteEditor::NoteEditor() {
    // The brush answers every WM_CTLCOLOREDIT and is deleted only in the destructor.
    brush = CreateSolidBrush(kNoteBlue);
}

NoteEditor::~NoteEditor() {
    if (brush)
        DeleteObject(brush);
    if (titleFont)
        DeleteObject(titleFont);
}

INT_PTR NoteEditor::Run(HWND owner, std::u16string* note, int left, int top, int w, int h) {
    text = note;
    x = left, y = top, width = w, height = h;
    return DoModal(owner, kScreenTemplate);
}

int NoteEditor::HeaderHeight() {
    // The band height is the title font's height for a sample with descenders, plus 8 pixels of
    // padding.
    platform::WindowDC dc(window);
    platform::ScopedSelect select(dc, titleFont);
    SIZE size{};
    GetTextExtentPoint32(dc, u"0pg", 3, &size);
    return size.cy + 8;
}

int NoteEditor::OnInitDialog() {
    BaseWindow::OnInitDialog();
    titleFont = CreateAppFont(kFontRoleTitle, true, false);
    softKeyBar = CreateSoftKeyBar(window, kBarMenuKey, true);
    OverrideBackKey();
    SetLeftSoftKey(softKeyBar, true, "IDS_CAP_DONE", IDOK);
    SetRightSoftKey(softKeyBar, true, "IDS_CAP_MENU", kCmdMenu);
    const int header = HeaderHeight();
    // The editor sits in the given area, shifted down by the band height.
    edit = CreateWindowEx(0, u"Edit", text ? text->c_str() : u"",
                          WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE |
                              ES_AUTOVSCROLL | ES_WANTRETURN,
                          x, y + header, width, height - header, window, nullptr,
                          AppProfile().Instance(), nullptr);
    if (edit) {
        // An inputMode still at its initial 666 selects IM_AMBIG; any other value passes its low
        // 16 bits.
        SendMessage(edit, EM_SETINPUTMODE, 0, inputMode == 666 ? IM_AMBIG : (inputMode & 0xFFFF));
        SendMessage(edit, EM_LIMITTEXT, kNoteLimit, 0);
        const int length = GetWindowTextLength(edit);
        // The caret is placed at the end of the existing text.
        SendMessage(edit, EM_SETSEL, length, length);
        openEditor = this;
        // The old procedure is kept so NoteKeyProc can pass every message on to it.
        previousProc = reinterpret_cast<WNDPROC>(
            SetWindowLong(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(NoteKeyProc)));
        SetFocus(edit);
    }
    TouchActivity();
    return 0;
}

void NoteEditor::ScrubForLock() {
    // Done replaces the caller's text and Cancel leaves it unused: it need
    // not come back.
    if (text)
        secure::WipeString(*text);
    // Without an editor there is no typed text to seal.
    if (!edit)
        return;
    typed.Seal(edit);
}

void NoteEditor::RestoreAfterUnlock() {
    typed.Restore(edit);
}

int NoteEditor::OnEraseBackground(HDC) {
    return 1;
}

int NoteEditor::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (contentVisible) {
        const int w = ClientWidth(), h = ClientHeight(), header = HeaderHeight();
        RECT band{0, 0, w, header};
        FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Vertical lines are drawn at the left and right client edges with the device context's
        // current pen.
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 0, h);
        MoveToEx(dc, w - 1, 0, nullptr);
        LineTo(dc, w - 1, h);
        platform::ScopedSelect select(dc, titleFont);
        SetTextColor(dc, RGB(86, 181, 250));
        SetBkMode(dc, TRANSPARENT);
        RECT r{5, 0, w, header};
        DrawText(dc, title.c_str(), -1, &r,
                 DT_NOPREFIX | DT_NOCLIP | DT_WORDBREAK | DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(window, &ps);
    return 1;
}

void NoteEditor::RememberInputMode() {
    if (!edit)
        return;
    const LRESULT mode = SendMessage(edit, EM_GETINPUTMODE, 0, 1);
    // A numbers mode is never remembered; the previously saved mode stays.
    if ((mode & 0xFFFF) != IM_NUMBERS)
        inputMode = mode;
}

int NoteEditor::OnCommand(int id, int) {
    TouchActivity();
    // Every command clears selection mode; Select sets it again below.
    selectionMode = 0;
    switch (id) {
        case IDOK:
            RememberInputMode();
            if (text && edit) {
                // The buffer holds 1023 characters plus the terminator, more than kNoteLimit, so
                // the whole note fits.
                char16_t buffer[1024] = {};
                GetWindowText(edit, buffer, 1024);
                *text = buffer;
            }
            EndDialog(window, IDOK);
            break;
        case IDCANCEL:
            RememberInputMode();
            EndDialog(window, IDCANCEL);
            break;
        case kCmdCut:
            // Cut, copy and paste act on whichever window has focus.
            SendMessage(GetFocus(), WM_CUT, 0, 0);
            break;
        case kCmdCopy:
            SendMessage(GetFocus(), WM_COPY, 0, 0);
            break;
        case kCmdPaste:
            SendMessage(GetFocus(), WM_PASTE, 0, 0);
            break;
        case kCmdSelect:
            selectionMode = 1;
            break;
        default:
            break;
    }
    return 1;
}

LRESULT NoteEditor::OnMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_CTLCOLOREDIT) {
        SetBkColor(reinterpret_cast<HDC>(wParam), kNoteBlue);
        // A dialog hands a brush back through its message result.
        SetWindowLong(window, DWL_MSGRESULT, reinterpret_cast<LONG_PTR>(brush));
        return 1;
    }
    return 0;
}

int NoteEditor::StateOf(const MenuEntry& entry) {
    switch (entry.command) {
        case kCmdCut:
        case kCmdCopy: {
            DWORD start = 0, end = 0;
            SendMessage(GetFocus(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end));
            // Cut and Copy are greyed when the selection is empty, for example start 5 and end 5.
            return start == end ? kGreyed : kShow;
        }
        case kCmdPaste:
            return IsClipboardFormatAvailable(CF_UNICODETEXT) ? kShow : kGreyed;
        case kCmdSelect:
            // Select is offered only on smartphone profiles, and only while selection mode is off.
            return AppProfile().IsSmartphone() && !selectionMode ? kShow : kLeaveOut;
        default:
            return kShow;
    }
}

int NoteEditor::OnInitMenuPopup(int index, HMENU menu) {
    if (index == kCmdMenu)
        AppLocalizer().FillMenu(menu, kNoteMenu, sizeof kNoteMenu / sizeof kNoteMenu[0], this);
    return 0;
}

int NoteEditor::OnBackKey(WPARAM wParam, LPARAM lParam) {
    // Back is sent on to the focus window as a hotkey message instead of closing the dialog.
    SHSendBackToFocusWindow(WM_HOTKEY, wParam, lParam);
    return 1;
}

int NoteEditor::OnActivate(int active, LPARAM lParam) {
    // The input panel is shown while the editor is active and hidden while it is not.
    AppProfile().ShowInputPanel(active != 0);
    // Going to another program from the note locks, as from every screen.
    BaseWindow::OnActivate(active, lParam);
    return 1;
}

int NoteEditor::OnSize() {
    if (!edit)
        return 1;
    const int header = HeaderHeight();
    // The editor keeps its x and y and stretches to the client's right and bottom edges, less the
    // band.
    width = ClientWidth() - x;
    height = ClientHeight() - y - header;
    MoveWindow(edit, x, y + header, width, height, TRUE);
    const int length = GetWindowTextLength(edit);
    // The caret returns to the end after each resize.
    SendMessage(edit, EM_SETSEL, length, length);
    return 1;
}

LRESULT NoteEditor::NoteKeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    NoteEditor* self = openEditor;
    // Messages for any other window, or arriving after the editor is gone, go to the default
    // procedure.
    if (!self || self->edit != hwnd)
        return DefWindowProc(hwnd, message, wParam, lParam);
    WNDPROC previous = self->previousProc;
    // When focus leaves while the injected Shift is held, Shift is released so it is not left
    // pressed.
    if (message == WM_KILLFOCUS && self->shiftHeld) {
        if (GetKeyState(VK_SHIFT) < 0)
            keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
        self->shiftHeld = false;
    }
    TouchActivity();
    switch (message) {
        case WM_KEYDOWN:
            // In selection mode the first arrow press injects Shift down and reposts the arrow.
            // The Edit then receives the arrow with Shift held and extends the selection.
            if (self->selectionMode && !self->shiftHeld && wParam >= VK_LEFT && wParam <= VK_DOWN) {
                keybd_event(VK_SHIFT, 0, KEYEVENTF_SILENT, 0);
                self->shiftHeld = true;
                PostMessage(hwnd, WM_KEYDOWN, wParam, lParam);
                return 0;
            }
            break;
        case WM_KEYUP:
            // Releasing the arrow releases the injected Shift, and the key-up is swallowed.
            if (self->shiftHeld && wParam >= VK_LEFT && wParam <= VK_DOWN) {
                keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
                self->shiftHeld = false;
                return 0;
            }
            break;
        case WM_CHAR:
            // Typing a character leaves selection mode.
            self->selectionMode = 0;
            break;
        case WM_NCDESTROY:
            // On destruction the global pointer and the handle are cleared, and the message still
            // reaches the old procedure.
            if (openEditor == self)
                openEditor = nullptr;
            self->edit = nullptr;
            break;
        default:
            break;
    }
    return CallWindowProc(previous, hwnd, message, wParam, lParam);
}
