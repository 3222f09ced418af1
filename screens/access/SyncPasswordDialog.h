// Asks for another device's password when its bundles are sealed with a
// sync key this safe does not hold ("The password was changed on '<device>'
// on <date>. Enter that password:"): one password field, Done and Cancel.
// Run with DoModal(owner, kScreenTemplate); result 1 with the password in
// Password(), 2 when cancelled. The typed text is wiped from the field and
// the dialog's buffers as soon as it has been copied.
#pragma once

#include <string>

#include "screens/access/PasswordDialog.h"
#include "secure/Wipe.h"

class SyncPasswordDialog : public PasswordDialog {
public:
    // `question`: the label above the field, made by the caller.
    explicit SyncPasswordDialog(std::u16string question);

    secure::SecretText& Password() { return password; }

    int OnPaint() override;
    int OnInitDialog() override;
    int OnActivate(int active, LPARAM lParam) override;
    int OnSize() override;
    void OnFieldEnter(HWND field) override;
    void OnFieldDown() override {}
    void OnFieldUp() override {}
    void Complete() override;

private:
    std::u16string question;
    secure::SecretText password;
};
