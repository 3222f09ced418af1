// Replaces the master password of the open safe: current password, new
// password, new password again. Run from the main menu over the main
// window (DoModal(owner, kScreenTemplate)); result 1 when the password was
// changed (the user has been told), 2 when cancelled. Once changed, the
// parent is sent MSG_PASSWORD_CHANGED with the new password in lParam (a
// const char16_t*, wiped right after the call): the sync wraps the new key
// for the other devices under it. When the safe refuses
// the change the user is told and the old password stays valid.
#pragma once

#include "screens/access/PasswordDialog.h"

class ChangePasswordDialog : public PasswordDialog {
public:
    explicit ChangePasswordDialog(SafeDatabase* safe);
    ~ChangePasswordDialog() override;

    int OnPaint() override;
    int OnInitDialog() override;
    int OnBackKey(WPARAM wParam, LPARAM lParam) override;
    int OnActivate(int active, LPARAM lParam) override;
    int OnSize() override;
    void OnFieldEnter(HWND field) override;
    void OnFieldDown() override;
    void OnFieldUp() override;
    void Complete() override;

private:
    void MoveFocus(int step);
    void WipeOld();

    HWND oldPasswordEdit = nullptr;
    char16_t* oldPasswordText = nullptr;
    RECT thirdLabel{};
};
