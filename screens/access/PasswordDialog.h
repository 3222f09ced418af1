// The screen between the user and the safe, shown at every start and at
// every lock. Enter-password mode (a safe exists) opens the safe and checks
// the password; new-safe mode asks for the password twice, creates the safe
// and seeds it with the samples. On success the parent window is sent
// MSG_SAFE_OPENED before the dialog ends with 1; its lParam points to the
// typed password (a const char16_t*, wiped right after the call), for a
// parent that needs it once more at the unlock (the sync's key).
//
// The caller creates the object, sets the safe path, runs DoModal(parent,
// kScreenTemplate) and deletes the object. Results: 1 the safe is open;
// 2 cancelled; 40016 Exit (the quit message has been posted) or a new safe
// that could not be made. Typed passwords are wiped from the object's
// buffers as soon as they have been used.
#pragma once

#include <string>

#include "platform/Types.h"
#include "shell/AppMessages.h"
#include "ui/BaseWindow.h"

class SafeDatabase;

constexpr int kCommandLogin = 40106;
constexpr int kCommandExit = 40016;
constexpr int kCommandAbout = 40024;
constexpr int kPasswordEditId = 1048;
constexpr int kConfirmEditId = 1049;
constexpr int kOldPasswordEditId = 1047;
constexpr int kPasswordLimit = 50;
constexpr COLORREF kFieldFrameColour = RGB(165, 170, 229);

class PasswordDialog : public BaseWindow {
public:
    static constexpr size_t kTextCapacity = 260;

    // safe is borrowed and must outlive the dialog.
    explicit PasswordDialog(SafeDatabase* safe);
    ~PasswordDialog() override;

    void SetSafePath(const std::u16string& path) { safePath = path; }
    bool SafeExists() const { return safeExists; }

    int OnEraseBackground(HDC dc) override;
    int OnPaint() override;
    int OnCommand(int id, int code) override;
    int OnInitDialog() override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnInitMenuPopup(int index, HMENU menu) override;
    int OnBackKey(WPARAM wParam, LPARAM lParam) override;
    int OnActivate(int active, LPARAM lParam) override;
    int OnSize() override;

    virtual void OnFieldEnter(HWND field);
    virtual void OnFieldDown();
    virtual void OnFieldUp();
    virtual HFONT MakeFont();
    virtual void Complete();

protected:
    // The screen's start as every password screen has it: the text buffers,
    // a full screen with a Done button, Done on the left soft key and
    // rightKey (Cancel or Menu) on the right, the Back key taken over.
    void BeginPasswordScreen(const char* rightKey, int rightCommand, int barKind);
    // A password field: subclassed with FieldProc, at most 50 characters,
    // shown as '*', in the last used input mode.
    HWND CreatePasswordField(int id);
    // Reads a field into buffer (kTextCapacity); empty for a null field.
    static void ReadField(HWND field, char16_t* buffer);
    static void SelectAll(HWND field);
    void SaveInputMode();
    void RestoreInputMode(HWND field);
    void DrawFrame(HDC dc, int id);
    void DrawLabel(HDC dc, const char* key, RECT rect);
    int LineHeight();
    // Places a label with the key's text at y across the client width,
    // as tall as its words need once wrapped (at least one line), and the
    // edit field below it; returns the y below the field and its gap.
    int PlaceLabelAndField(int y, const char* key, RECT* label, HWND field);
    void Wipe();
    // Shows a message with the content switch on; it goes back off after
    // unless keepVisible.
    void ShowError(const char* textKey, const char* captionKey, int flags, bool keepVisible);
    void ShowAbout();

    SafeDatabase* safe;
    bool safeExists = false;
    HWND passwordEdit = nullptr;
    HWND confirmEdit = nullptr;
    char16_t* passwordText = nullptr;
    char16_t* confirmText = nullptr;
    std::u16string safePath;
    RECT firstLabel{};
    RECT secondLabel{};
    HFONT font = nullptr;
    bool newSafeMenu = false;

    static LRESULT FieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static DWORD savedInputMode;
};
