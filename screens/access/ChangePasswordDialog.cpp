/*
 * A three-field dialog built on PasswordDialog: the current password, the new one, and the new one
 * again. Enter reads all three fields; while one is empty, focus moves to it. When all three are
 * filled, Complete checks the current password against the safe and compares the new password with
 * its confirmation. Only then does it destroy the fields and ask the sync layer to change the
 * password and the sync key. The old-password buffer is owned here, the other two are inherited.
 * WipeOld clears it and calls Wipe after every attempt and again in the destructor.
 */
#include "screens/access/ChangePasswordDialog.h"

#include <cstring>
#include <string_view>

#include "localization/Localizer.h"
#include "model/SafeDatabase.h"
#include "model/sync/PasswordChange.h"
#include "platform/controls/ControlDefs.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/window/Dialog.h"
#include "platform/window/Shell.h"
#include "screens/access/MessageDialog.h"
#include "screens/shared/SharedObjects.h"
#include "secure/Wipe.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"
#include "ui/SkinImage.h"
#include "ui/SoftKeys.h"

ChangePasswordDialog::ChangePasswordDialog(SafeDatabase* safe) : PasswordDialog(safe) {
    // Value-initialised, so the buffer starts as an empty string of kTextCapacity units.
    oldPasswordText = new char16_t[kTextCapacity]();
}

ChangePasswordDialog::~ChangePasswordDialog() {
    // Wiped before delete[], so the typed password is not left in freed memory.
    WipeOld();
    delete[] oldPasswordText;
}

void ChangePasswordDialog::WipeOld() {
    secure::Wipe(oldPasswordText, kTextCapacity * sizeof(char16_t));
    Wipe();
}

int ChangePasswordDialog::OnInitDialog() {
    BeginPasswordScreen("IDS_CAP_CANCEL", IDCANCEL, kBarTwoKeys);
    passwordEdit = CreatePasswordField(kPasswordEditId);
    confirmEdit = CreatePasswordField(kConfirmEditId);
    oldPasswordEdit = CreatePasswordField(kOldPasswordEditId);
    // Focus starts on the current-password field, though that field is created last.
    SetFocus(oldPasswordEdit);
    TouchActivity();
    font = MakeFont();
    AppProfile().ShowInputPanel(true);
    // Must follow the field creation: OnSize returns early while oldPasswordEdit is null.
    OnSize();
    return 0;
}

int ChangePasswordDialog::OnSize() {
    // Also makes later size messages do nothing once Complete has destroyed the fields.
    if (!window || !oldPasswordEdit)
        return 1;
    if (AppProfile().Refresh())
        SendMessage(window, MSG_ORIENTATION_CHANGED, 0, 0);
    font = MakeFont();
    // Each call returns the y below the row it placed, which chains the three rows down from a
    // scaled top margin of 4.
    int y = PlaceLabelAndField(AppProfile().Scale(4), "IDS_ENTER_OLD_PASSWORD", &firstLabel,
                               oldPasswordEdit);
    y = PlaceLabelAndField(y, "IDS_ENTER_PASSWORD", &secondLabel, passwordEdit);
    PlaceLabelAndField(y, "IDS_CONFIRM_PASSWORD", &thirdLabel, confirmEdit);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    return 1;
}

int ChangePasswordDialog::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    DrawFrame(dc, kOldPasswordEditId);
    DrawFrame(dc, kPasswordEditId);
    DrawFrame(dc, kConfirmEditId);
    {
        platform::ScopedSelect select(dc, font);
        SetBkMode(dc, TRANSPARENT);
        DrawLabel(dc, "IDS_ENTER_OLD_PASSWORD", firstLabel);
        DrawLabel(dc, "IDS_ENTER_PASSWORD", secondLabel);
        DrawLabel(dc, "IDS_CONFIRM_PASSWORD", thirdLabel);
    }
    EndPaint(window, &ps);
    return 1;
}

int ChangePasswordDialog::OnBackKey(WPARAM wParam, LPARAM lParam) {
    HWND focus = GetFocus();
    if (focus && (focus == passwordEdit || focus == confirmEdit || focus == oldPasswordEdit)) {
        SHSendBackToFocusWindow(WM_HOTKEY, wParam, lParam);
        return 1;
    }
    // With no field focused, only the key's release cancels, so the press alone does not close the
    // dialog.
    if (LOWORD(lParam) & MOD_KEYUP)
        OnCommand(IDCANCEL, 0);
    return 1;
}

int ChangePasswordDialog::OnActivate(int active, LPARAM) {
    if (ActivityWatch* watch = AppActivityWatch())
        watch->OnAppActivate(active != 0);
    if (AppProfile().Refresh())
        SendMessage(window, MSG_ORIENTATION_CHANGED, 0, 0);
    AppProfile().ShowInputPanel(active != 0);
    return 0;
}

void ChangePasswordDialog::OnFieldEnter(HWND) {
    if (!oldPasswordEdit)
        return;
    SaveInputMode();
    ReadField(oldPasswordEdit, oldPasswordText);
    ReadField(passwordEdit, passwordText);
    ReadField(confirmEdit, confirmText);
    HWND next = nullptr;
    // The first empty field, in the order current, new, confirm, gets focus; with all three filled
    // the dialog completes.
    if (oldPasswordText[0] == 0)
        next = oldPasswordEdit;
    else if (passwordText[0] == 0)
        next = passwordEdit;
    else if (confirmText[0] == 0)
        next = confirmEdit;
    if (!next) {
        Complete();
        return;
    }
    // What was read is wiped before focus moves; the next Enter reads the fields again.
    WipeOld();
    SetFocus(next);
    RestoreInputMode(next);
    TouchActivity();
}

void ChangePasswordDialog::Complete() {
    contentVisible = true;
    // A wrong current password clears only its own field; the new and confirm fields keep their
    // text.
    if (!safe->CheckPassword(oldPasswordText)) {
        WipeOld();
        ShowMessage(window, "IDS_INCORRECT_CURRENT_PASSWORD", "IDS_MSG_ERROR", kMessageError);
        SetWindowText(oldPasswordEdit, u"");
        SetFocus(oldPasswordEdit);
        RestoreInputMode(oldPasswordEdit);
        return;
    }
    // Compares the texts up to their terminating zeros.
    if (std::u16string_view(passwordText) != std::u16string_view(confirmText)) {
        WipeOld();
        ShowMessage(window, "IDS_NEW_PASSWORD_NOT_CONFIRMED", "IDS_MSG_ERROR", kMessageError);
        SetWindowText(confirmEdit, u"");
        SelectAll(passwordEdit);
        SetFocus(passwordEdit);
        RestoreInputMode(passwordEdit);
        return;
    }
    // From here on OnSize, OnFieldEnter and MoveFocus return at once, because oldPasswordEdit
    // becomes null.
    DestroyWindow(oldPasswordEdit);
    DestroyWindow(passwordEdit);
    DestroyWindow(confirmEdit);
    oldPasswordEdit = passwordEdit = confirmEdit = nullptr;
    // A new password also makes a new sync key, which the other devices
    // take with this password.
    const bool changed = safesync::ChangePasswordAndSyncKey(*safe, oldPasswordText, passwordText);
    // SendMessage returns only after the parent has handled the message, so the parent reads the
    // new password before WipeOld clears it.
    if (changed)
        SendMessage(GetParent(window), MSG_PASSWORD_CHANGED, 0,
                    reinterpret_cast<LPARAM>(passwordText));
    WipeOld();
    if (changed) {
        ShowMessage(window, "IDS_PASSWORD_CHANGED", "IDS_MESSAGE_INFO", kMessageInfo);
        EndDialog(window, IDOK);
        return;
    }
    // The safe refused the change and still opens with the old password;
    // the fields are gone, so the dialog ends after telling the user.
    ShowMessage(window, "IDS_MSG_ERROR", "IDS_MSG_ERROR", kMessageError);
    EndDialog(window, IDCANCEL);
}

void ChangePasswordDialog::MoveFocus(int step) {
    if (!oldPasswordEdit)
        return;
    SaveInputMode();
    HWND cycle[3] = {oldPasswordEdit, passwordEdit, confirmEdit};
    HWND focus = GetFocus();
    int at = 0;
    for (int i = 0; i < 3; ++i)
        if (cycle[i] == focus)
            at = i;
    // The +3 keeps the index non-negative: from the current field (0), step -1 gives (0-1+3)%3 =
    // 2, the confirm field. A focus outside the three fields counts as index 0.
    HWND next = cycle[(at + step + 3) % 3];
    SetFocus(next);
    SelectAll(next);
    RestoreInputMode(next);
    TouchActivity();
}

void ChangePasswordDialog::OnFieldDown() {
    MoveFocus(1);
}

void ChangePasswordDialog::OnFieldUp() {
    MoveFocus(-1);
}
