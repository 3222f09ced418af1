/*
 * Runs the password screen that either opens an existing safe or creates a new one. OnInitDialog
 * checks whether the safe exists, creates one password field (or, for a new safe, a password and a
 * confirmation field) and lays them out with OnSize. FieldProc subclasses the fields so that
 * Enter, Up and Down reach OnFieldEnter and OnFieldDown. OnFieldEnter opens and checks the safe,
 * or hands over to Complete, which creates it. Typed text is copied into two heap buffers of
 * kTextCapacity characters, wiped after each attempt and freed with the dialog; the keyboard input
 * mode is kept in a static member shared by the fields.
 */
#include "screens/access/PasswordDialog.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "localization/Localizer.h"
#include "model/SafeDatabase.h"
#include "model/SafeFiles.h"
#include "platform/controls/ControlDefs.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/window/Dialog.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowDC.h"
#include "screens/access/AboutBox.h"
#include "screens/access/DamageNotice.h"
#include "screens/access/MessageDialog.h"
#include "screens/shared/SharedObjects.h"
#include "secure/Wipe.h"
#include "shell/ActivityWatch.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/SkinImage.h"
#include "ui/SoftKeys.h"

// CreatePasswordField and RestoreInputMode test for this starting value; until a mode has been
// saved, new fields start in mode 0.
DWORD PasswordDialog::savedInputMode = 666;

namespace {

// Each password field's dialog and previous procedure (the edit control
// keeps its own data in GWL_USERDATA).
struct FieldLink {
    PasswordDialog* dialog;
    WNDPROC previous;
};
// FieldProc is shared by all fields, so it looks up each field's dialog and previous procedure in
// this static map by HWND.
std::map<HWND, FieldLink>& FieldLinks() {
    static std::map<HWND, FieldLink> links;
    return links;
}

// Shown from the menu key when a safe exists; kNewSafeMenu leaves out the login entry.
const MenuEntry kLoginMenu[] = {{kCommandLogin, "IDS_CAP_LOGIN"},
                                {IDCANCEL, "IDS_CAP_CANCEL"},
                                {kCommandAbout, "IDS_CAP_ABOUT"},
                                {kCommandExit, "IDS_CAP_EXIT"}};
const MenuEntry kNewSafeMenu[] = {
    {IDCANCEL, "IDS_CAP_CANCEL"}, {kCommandAbout, "IDS_CAP_ABOUT"}, {kCommandExit, "IDS_CAP_EXIT"}};

void WipeBuffer(char16_t* buffer) {
    // Wipes the whole capacity, not just up to the terminator, so the remains of a longer earlier
    // text go too.
    secure::Wipe(buffer, PasswordDialog::kTextCapacity * sizeof(char16_t));
}

bool SameText(const char16_t* a, const char16_t* b) {
    // Compares each buffer up to its first zero.
    return std::u16string_view(a) == std::u16string_view(b);
}

}  // namespace

PasswordDialog::PasswordDialog(SafeDatabase* safe) : safe(safe) {}

PasswordDialog::~PasswordDialog() {
    // The buffers are wiped before they are freed.
    Wipe();
    delete[] passwordText;
    delete[] confirmText;
    if (font)
        DeleteObject(font);
}

void PasswordDialog::Wipe() {
    WipeBuffer(passwordText);
    WipeBuffer(confirmText);
}

int PasswordDialog::OnEraseBackground(HDC dc) {
    RECT client;
    GetClientRect(window, &client);
    // Paints white first, then the shared background image when there is one.
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (SkinImage* back = Shared().dialogBackground.get())
        back->Draw(dc, 0, 0, 0, 0, 0, 0);
    return 1;
}

HWND PasswordDialog::CreatePasswordField(int id) {
    // Created at 1 by 1 pixels; OnSize gives it its real place.
    HWND field = CreateWindowEx(
        0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 1, 1, 1, 1, window,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    if (!field)
        return nullptr;
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLong(field, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&PasswordDialog::FieldProc)));
    // Recorded before the EM_ messages below, which FieldProc must forward to the edit control's
    // own procedure.
    FieldLinks()[field] = FieldLink{this, previous};
    // Only the low word of the saved mode is applied.
    SendMessage(field, EM_SETINPUTMODE, 0, savedInputMode == 666 ? 0 : (savedInputMode & 0xFFFF));
    SendMessage(field, EM_LIMITTEXT, kPasswordLimit, 0);
    SendMessage(field, EM_SETPASSWORDCHAR, u'*', 0);
    SendMessage(field, EM_SETSEL, 0, 0);
    return field;
}

void PasswordDialog::BeginPasswordScreen(const char* rightKey, int rightCommand, int barKind) {
    // Both buffers are zero-filled and hold kTextCapacity characters each; ReadField and
    // WipeBuffer rely on that size.
    passwordText = new char16_t[kTextCapacity]();
    confirmText = new char16_t[kTextCapacity]();
    SHINITDLGINFO info;
    info.dwMask = SHIDIM_FLAGS;
    info.hDlg = window;
    info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
    SHInitDialog(&info);
    softKeyBar = CreateSoftKeyBar(window, barKind, true);
    SetLeftSoftKey(softKeyBar, true, "IDS_CAP_DONE", IDOK);
    SetRightSoftKey(softKeyBar, true, rightKey, rightCommand);
    // The Back key is routed to OnBackKey.
    OverrideBackKey();
}

int PasswordDialog::OnInitDialog() {
    FinishInterruptedSwitches(safePath);
    safeExists = SafeDatabase::Exists(safePath.c_str());
    BeginPasswordScreen("IDS_CAP_MENU", 0, kBarMenuKey);
    // Login appears in the menu only when a safe exists.
    newSafeMenu = !safeExists;
    passwordEdit = CreatePasswordField(kPasswordEditId);
    SetFocus(passwordEdit);
    if (!safeExists)
        confirmEdit = CreatePasswordField(kConfirmEditId);
    font = MakeFont();
    AppProfile().ShowInputPanel(true);
    // The first layout runs now that the fields exist.
    OnSize();
    // A new safe is about to replace one whose index is lost: say so first.
    if (!safeExists && HasOrphanSafeFiles(safePath))
        PostMessage(window, MSG_TELL_ORPHAN_FILES, 0, 0);
    return 0;
}

HFONT PasswordDialog::MakeFont() {
    if (font)
        DeleteObject(font);
    font = nullptr;
    // The caller stores the result in font; the old font is deleted here first.
    return CreateAppFont(18, true, false);
}

int PasswordDialog::LineHeight() {
    platform::WindowDC dc(window);
    platform::ScopedSelect select(dc, font);
    SIZE size{};
    int fit = 0;
    // The height of a sample that holds a descender stands for one line of the font.
    GetTextExtentExPoint(dc, u"0pg", 3, 10000, &fit, nullptr, &size);
    return size.cy;
}

int PasswordDialog::PlaceLabelAndField(int y, const char* key, RECT* label, HWND field) {
    // d is the side margin, e the gap, h one text line and f the field height, a line plus
    // Scale(2).
    const int d = AppProfile().Scale(4), e = AppProfile().Scale(4);
    const int h = LineHeight(), f = AppProfile().Scale(2) + h, w = ClientWidth();
    const std::u16string text = AppLocalizer().Text(key);
    RECT need{d, y, w - d, y + h};
    {
        platform::WindowDC dc(window);
        platform::ScopedSelect select(dc, font);
        DrawText(dc, text.c_str(), -1, &need, DT_NOPREFIX | DT_WORDBREAK | DT_CALCRECT);
    }
    // The label takes at least one line, and more when its text wraps: with h at 16 and a label
    // that wraps into two lines, labelHeight is 32.
    const int labelHeight = std::max<int>(h, need.bottom - y);
    *label = RECT{d, y, w - d, y + labelHeight};
    if (field)
        SetWindowPos(field, nullptr, d, y + labelHeight + e, w - 2 * d, f,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    // Returns the next row's top. For example, y of 4, a 16-pixel label, e of 4 and f of 18 give
    // 46, with the field placed at 24.
    return y + labelHeight + e + f + e;
}

int PasswordDialog::OnSize() {
    if (!window || !passwordEdit)
        return 1;
    // When Refresh reports a change, MSG_ORIENTATION_CHANGED is sent, and OnMessage forwards it to
    // the parent.
    if (AppProfile().Refresh())
        SendMessage(window, MSG_ORIENTATION_CHANGED, 0, 0);
    font = MakeFont();
    const int y2 =
        PlaceLabelAndField(AppProfile().Scale(4), "IDS_ENTER_PASSWORD", &firstLabel, passwordEdit);
    // With no confirmation field this still sets secondLabel, which OnPaint draws only for a new
    // safe.
    PlaceLabelAndField(y2, "IDS_CONFIRM_PASSWORD", &secondLabel, confirmEdit);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    return 1;
}

void PasswordDialog::DrawFrame(HDC dc, int id) {
    if (!GetDlgItem(window, id))
        return;
    RECT r{};
    ChildRect(id, &r);
    // The frame is the field's rectangle grown by Scale(1) on each side; the field paints over the
    // middle and leaves a border.
    const int grow = AppProfile().Scale(1);
    r.left -= grow;
    r.top -= grow;
    r.right += grow;
    r.bottom += grow;
    platform::GdiOwner<HBRUSH> brush(CreateSolidBrush(kFieldFrameColour));
    FillRect(dc, &r, brush);
}

void PasswordDialog::DrawLabel(HDC dc, const char* key, RECT rect) {
    const std::u16string text = AppLocalizer().Text(key);
    DrawText(dc, text.c_str(), -1, &rect, DT_NOPREFIX | DT_NOCLIP | DT_WORDBREAK);
}

int PasswordDialog::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    DrawFrame(dc, kPasswordEditId);
    {
        platform::ScopedSelect select(dc, font);
        SetBkMode(dc, TRANSPARENT);
        DrawLabel(dc, "IDS_ENTER_PASSWORD", firstLabel);
        if (!safeExists && confirmEdit) {
            DrawLabel(dc, "IDS_CONFIRM_PASSWORD", secondLabel);
            DrawFrame(dc, kConfirmEditId);
        }
    }
    EndPaint(window, &ps);
    return 1;
}

void PasswordDialog::SaveInputMode() {
    if (HWND focus = GetFocus())
        savedInputMode = static_cast<DWORD>(SendMessage(focus, EM_GETINPUTMODE, 0, 1));
}

void PasswordDialog::RestoreInputMode(HWND field) {
    if (field && savedInputMode != 666)
        SendMessage(field, EM_SETINPUTMODE, 0, savedInputMode & 0xFFFF);
}

void PasswordDialog::ReadField(HWND field, char16_t* buffer) {
    buffer[0] = 0;
    if (field)
        GetWindowText(field, buffer, static_cast<int>(kTextCapacity));
}

void PasswordDialog::SelectAll(HWND field) {
    SendMessage(field, EM_SETSEL, 0, GetWindowTextLength(field));
}

void PasswordDialog::ShowError(const char* textKey, const char* captionKey, int flags,
                               bool keepVisible) {
    const bool before = contentVisible;
    // A message box paints only while contentVisible is on. keepVisible leaves it on afterwards,
    // for the failure path that then closes the screen.
    contentVisible = true;
    ShowMessage(window, textKey, captionKey, flags);
    contentVisible = keepVisible ? true : before;
}

void PasswordDialog::ShowAbout() {
    const bool before = contentVisible;
    contentVisible = true;
    HWND focus = GetFocus();
    ShowAboutBox(window);
    // Focus goes back to where it was before the about box.
    SetFocus(focus);
    contentVisible = before;
}

void PasswordDialog::OnFieldEnter(HWND field) {
    // The mode is saved first so it can be restored on whichever field takes focus next.
    SaveInputMode();
    if (field == passwordEdit) {
        // Check the password.
        ReadField(passwordEdit, passwordText);
        // An empty password does nothing but restore the input mode.
        if (passwordText[0] == 0) {
            RestoreInputMode(GetFocus());
            return;
        }
        if (!safeExists) {
            ReadField(confirmEdit, confirmText);
            // For a new safe, Enter in the password field completes when the confirmation is
            // filled; otherwise focus moves to the confirmation and the buffers are wiped.
            if (confirmText[0] != 0) {
                Complete();
                return;
            }
            SetFocus(confirmEdit);
            RestoreInputMode(confirmEdit);
            Wipe();
            return;
        }
        // The password is checked only after Open succeeds; on failure, LastFailure picks the
        // message text.
        if (safe->Open(safePath.c_str()) && safe->CheckPassword(passwordText)) {
            // The parent receives the buffer's address while it still holds the password, and the
            // buffer is wiped before the dialog ends.
            SendMessage(GetParent(window), MSG_SAFE_OPENED, 0,
                        reinterpret_cast<LPARAM>(passwordText));
            // The field is destroyed and the content made visible before TellDamage runs.
            DestroyWindow(passwordEdit);
            passwordEdit = nullptr;
            contentVisible = true;
            // After the folders were loaded: the repair needs the password.
            TellDamage(window, safe, passwordText);
            Wipe();
            EndDialog(window, IDOK);
            return;
        }
        // The failed text leaves memory now, not when the screen ends (a
        // locked program may wait overnight): the control wipes its buffer
        // as it takes the empty text.
        Wipe();
        SetWindowText(passwordEdit, u"");
        ShowError(FailureTextKey(safe->LastFailure()), "IDS_MSG_ERROR", kMessageError, false);
        SetFocus(passwordEdit);
        RestoreInputMode(passwordEdit);
        return;
    }
    // Check the confirmation.
    ReadField(confirmEdit, confirmText);
    // An empty confirmation changes nothing apart from the wipe.
    if (confirmText[0] == 0) {
        Wipe();
        return;
    }
    ReadField(passwordEdit, passwordText);
    // A confirmation with no password sends focus back to the password field.
    if (passwordText[0] == 0) {
        SetFocus(passwordEdit);
        RestoreInputMode(passwordEdit);
        Wipe();
        return;
    }
    Complete();
}

void PasswordDialog::Complete() {
    // On a mismatch, the confirmation is cleared and the whole password is selected for retyping.
    if (!SameText(passwordText, confirmText)) {
        Wipe();
        ShowError("IDS_PASSWORDS_NOT_COINCIDE", "IDS_MSG_ERROR", kMessageError, false);
        SetWindowText(confirmEdit, u"");
        SetFocus(passwordEdit);
        SelectAll(passwordEdit);
        RestoreInputMode(passwordEdit);
        return;
    }
    DestroyWindow(confirmEdit);
    DestroyWindow(passwordEdit);
    confirmEdit = passwordEdit = nullptr;
    contentVisible = true;
    // Files of an earlier safe whose index is lost are kept, never overwritten.
    const bool ok = MoveAsideOrphanSafeFiles(safePath) && safe->Create(safePath.c_str()) &&
                    safe->SetPassword(passwordText);
    Wipe();
    if (ok) {
        // A new safe receives the sample records before the parent is told it is open.
        safe->SeedSamples(SafeDatabase::kSampleRecords);
        SendMessage(GetParent(window), MSG_SAFE_OPENED, 0, reinterpret_cast<LPARAM>(passwordText));
        EndDialog(window, IDOK);
        return;
    }
    // Any failure in the chain shows an error and then ends the screen with kCommandExit.
    ShowError("IDS_MSG_ERROR", nullptr, kMessageError, true);
    EndDialog(window, kCommandExit);
}

void PasswordDialog::OnFieldDown() {
    // An existing safe has a single field, so Up and Down do nothing.
    if (safeExists)
        return;
    SaveInputMode();
    // With two fields, either arrow moves focus to the other one.
    HWND target = GetFocus() == passwordEdit ? confirmEdit : passwordEdit;
    SelectAll(target);
    SetFocus(target);
    RestoreInputMode(target);
}

void PasswordDialog::OnFieldUp() {
    // With only two fields, Up and Down lead to the same place.
    OnFieldDown();
}

int PasswordDialog::OnCommand(int id, int) {
    switch (id) {
        case IDOK:
        case kCommandLogin:
            // Login and Done act like Enter in the focused field; a focus outside the password
            // field takes the confirmation path.
            OnFieldEnter(GetFocus());
            return 1;
        case IDCANCEL:
            SaveInputMode();
            EndDialog(window, IDCANCEL);
            return 1;
        case kCommandExit:
            EndDialog(window, kCommandExit);
            // PostQuitMessage also asks the program's message loop to end.
            PostQuitMessage(0);
            return 1;
        case kCommandAbout:
            ShowAbout();
            return 1;
        default:
            return 0;
    }
}

LRESULT PasswordDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // OnInitDialog posts this, so the warning shows once the screen is up; focus then returns to
    // where it was.
    if (message == MSG_TELL_ORPHAN_FILES) {
        HWND focus = GetFocus();
        ShowError("IDS_SAFE_INDEX_MISSING", "IDS_MSG_WARNING", kMessageWarning, false);
        SetFocus(focus);
        return 1;
    }
    if (message == MSG_ORIENTATION_CHANGED) {
        // Notices that the screen turned are passed on to the parent.
        SendMessage(GetParent(window), message, wParam, lParam);
        return 1;
    }
    return 0;
}

int PasswordDialog::OnInitMenuPopup(int index, HMENU menu) {
    // Only the menu key's popup is filled here.
    if (index != kMenuKeyCommand)
        return 0;
    if (newSafeMenu)
        AppLocalizer().FillMenu(menu, kNewSafeMenu, std::size(kNewSafeMenu), nullptr);
    else
        AppLocalizer().FillMenu(menu, kLoginMenu, std::size(kLoginMenu), nullptr);
    return 1;
}

int PasswordDialog::OnBackKey(WPARAM wParam, LPARAM lParam) {
    HWND focus = GetFocus();
    if (focus && (focus == passwordEdit || focus == confirmEdit)) {
        // In a field, the Back key goes back to that field; elsewhere, Cancel runs when the key is
        // released.
        SHSendBackToFocusWindow(WM_HOTKEY, wParam, lParam);
        return 1;
    }
    if (LOWORD(lParam) & MOD_KEYUP)
        OnCommand(IDCANCEL, 0);
    return 1;
}

int PasswordDialog::OnActivate(int, LPARAM) {
    return 0;
}

LRESULT PasswordDialog::FieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = FieldLinks().find(hwnd);
    if (it == FieldLinks().end())
        return DefWindowProc(hwnd, message, wParam, lParam);
    // Copied before the entry is erased on WM_NCDESTROY, so that final message still reaches the
    // previous procedure.
    const FieldLink link = it->second;
    if (message == WM_NCDESTROY)
        FieldLinks().erase(it);
    const bool ours = wParam == VK_RETURN || wParam == VK_UP || wParam == VK_DOWN;
    // Only Enter is swallowed as a character: '&' and '(' share the codes of
    // the Up and Down keys but are ordinary password characters.
    if (message == WM_CHAR && wParam == VK_RETURN)
        return 0;
    // Asking for all keys stops the dialog from taking Enter and the arrow keys for itself.
    if (message == WM_GETDLGCODE && ours)
        return DLGC_WANTALLKEYS;
    // Enter, Up and Down key presses are handled by the dialog and never reach the edit control.
    if (message == WM_KEYDOWN && ours) {
        if (wParam == VK_RETURN)
            link.dialog->OnFieldEnter(hwnd);
        else if (wParam == VK_DOWN)
            link.dialog->OnFieldDown();
        else
            link.dialog->OnFieldUp();
        return 0;
    }
    return CallWindowProc(link.previous, hwnd, message, wParam, lParam);
}
