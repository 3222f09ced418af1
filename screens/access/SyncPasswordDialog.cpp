/*
 * Runs the one-field prompt for another device's password, built from PasswordDialog's shared
 * screen pieces with no safe attached. OnInitDialog builds the screen and the field, then OnSize
 * lays out the wrapped question above the field, and OnPaint draws the field frame and the
 * question. Enter in the field reaches OnFieldEnter, which reads the text. If the text is not
 * empty, Complete copies it into password, wipes the buffers and the field, and ends the dialog
 * with IDOK.
 */
#include "screens/access/SyncPasswordDialog.h"

#include <algorithm>

#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/window/Dialog.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowDC.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"
#include "ui/SoftKeys.h"

SyncPasswordDialog::SyncPasswordDialog(std::u16string question)
    : PasswordDialog(nullptr), question(std::move(question)) {}

int SyncPasswordDialog::OnInitDialog() {
    BeginPasswordScreen("IDS_CAP_CANCEL", IDCANCEL, kBarTwoKeys);
    passwordEdit = CreatePasswordField(kPasswordEditId);
    SetFocus(passwordEdit);
    TouchActivity();
    font = MakeFont();
    AppProfile().ShowInputPanel(true);
    // The first layout happens here because the field exists only from now on. OnSize returns
    // early while passwordEdit is null.
    OnSize();
    return 0;
}

int SyncPasswordDialog::OnSize() {
    if (!window || !passwordEdit)
        return 1;
    font = MakeFont();
    const int d = AppProfile().Scale(4), h = LineHeight(), w = ClientWidth();
    RECT need{d, d, w - d, d + h};
    {
        platform::WindowDC dc(window);
        platform::ScopedSelect select(dc, font);
        // DT_CALCRECT only measures: need.bottom moves down to where the question ends once it is
        // wrapped to the client width less both margins.
        DrawText(dc, question.c_str(), -1, &need, DT_NOPREFIX | DT_WORDBREAK | DT_CALCRECT);
    }
    // The label is at least one line tall, even for a short question. Example: d 4 and h 16 with a
    // question wrapped over 3 lines give a bottom of 52, so the field goes at y 56.
    firstLabel = RECT{d, d, w - d, std::max<int>(d + h, need.bottom)};
    // The field is one line tall plus Scale(2).
    SetWindowPos(passwordEdit, nullptr, d, firstLabel.bottom + d, w - 2 * d,
                 AppProfile().Scale(2) + h, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    return 1;
}

int SyncPasswordDialog::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    DrawFrame(dc, kPasswordEditId);
    {
        platform::ScopedSelect select(dc, font);
        SetBkMode(dc, TRANSPARENT);
        RECT r = firstLabel;
        DrawText(dc, question.c_str(), -1, &r, DT_NOPREFIX | DT_NOCLIP | DT_WORDBREAK);
    }
    EndPaint(window, &ps);
    return 1;
}

int SyncPasswordDialog::OnActivate(int active, LPARAM) {
    if (ActivityWatch* watch = AppActivityWatch())
        watch->OnAppActivate(active != 0);
    AppProfile().ShowInputPanel(active != 0);
    return 0;
}

void SyncPasswordDialog::OnFieldEnter(HWND) {
    SaveInputMode();
    ReadField(passwordEdit, passwordText);
    // An empty field does nothing, and the dialog stays open.
    if (passwordText[0] == 0)
        return;
    Complete();
}

void SyncPasswordDialog::Complete() {
    // The text is copied before Wipe clears passwordText.
    password.assign(passwordText);
    Wipe();
    SetWindowText(passwordEdit, u"");
    // IDOK is 1, the result callers check.
    EndDialog(window, IDOK);
}
