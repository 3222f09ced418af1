/*
 * Runs the settings dialog from a resource template. At WM_INITDIALOG, DialogProc stores the
 * object pointer in the window's user data and routes every later message to it. Initialise
 * replaces the template's controls with two choice fields, fills them and forces a first layout.
 * Layout and Paint place the fields and draw their captions at matching row offsets. Apply runs
 * only on Done: it switches the language, reloading the templates when the language changed, and
 * stores the lock time.
 */
#include "screens/folders/SettingsDialog.h"

#include <memory>

#include "localization/LanguageDialog.h"
#include "localization/Localizer.h"
#include "model/SafeDatabase.h"
#include "model/TemplateList.h"
#include "platform/controls/ControlDefs.h"
#include "platform/controls/MessageBox.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/window/Dialog.h"
#include "platform/window/Shell.h"
#include "screens/shared/SharedObjects.h"
#include "shell/ActivityWatch.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/SkinImage.h"
#include "ui/SoftKeys.h"

namespace {

// Ordered like ActivityWatch's lock index: entry i of the choice field is lock index i, and in
// Apply index 0 also stops the watch.
const char* const kLockTimeNames[ActivityWatch::kLockTimeCount] = {
    "IDS_LOCK_TIME0", "IDS_LOCK_TIME30", "IDS_LOCK_TIME1", "IDS_LOCK_TIME2",
    "IDS_LOCK_TIME3", "IDS_LOCK_TIME4",  "IDS_LOCK_TIME5", "IDS_LOCK_TIME10"};

// One activation state shared by every instance. It is reset at each WM_INITDIALOG and passed to
// the shell's activate and setting-change handlers.
SHACTIVATEINFO activateInfo;

}  // namespace

SettingsDialog::SettingsDialog(ActivityWatch* watch)
    : watch(watch),
      gap(AppProfile().Scale(4)),
      margin(AppProfile().Scale(4)),
      rowHeight(FontSize(18) + AppProfile().Scale(10)) {}

bool SettingsDialog::Run(HWND owner) {
    return AppLocalizer().RunDialog(kTemplate, owner, DialogProc, reinterpret_cast<LPARAM>(this)) ==
           IDOK;
}

void SettingsDialog::Initialise() {
    // Removes any template controls with these ids, so that the fields created below are the only
    // ones carrying them.
    for (int id : {kLanguageId, kLockTimeId})
        if (HWND old = GetDlgItem(window, id))
            DestroyWindow(old);
    SHINITDLGINFO info;
    info.dwMask = SHIDIM_FLAGS;
    info.hDlg = window;
    info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
    SHInitDialog(&info);
    SetForegroundWindow(window);
    softKeyBar = CreateSoftKeyBar(window, kBarTwoKeys, false);
    SetLeftSoftKey(softKeyBar, true, "IDS_CAP_DONE", IDOK);
    SetRightSoftKey(softKeyBar, true, "IDS_CAP_CANCEL", IDCANCEL);
    // Escape is overridden so that the bar reports it as WM_HOTKEY, which DialogProc turns into
    // Cancel.
    if (softKeyBar)
        SendMessage(softKeyBar, SHCMBM_OVERRIDEKEY, VK_ESCAPE,
                    MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // Both fields are created at a dummy size; the WM_SIZE sent at the end of Initialise moves
    // them into place.
    languageChoice.Create(window, u"", 0, 0, 10, 10, style, 0, kLanguageId);
    lockTimeChoice.Create(window, u"", 0, 0, 10, 10, style, 0, kLockTimeId);
    FillLanguageList(languageChoice);
    for (const char* name : kLockTimeNames)
        lockTimeChoice.AddEntry(AppLocalizer().Text(name).c_str());
    // A negative index leaves the field without a selection, and Apply then leaves the lock time
    // as it was.
    if (watch && watch->LockIndex() >= 0)
        lockTimeChoice.SetSelection(watch->LockIndex());
    languageChoice.Focus();
    TouchActivity();
    SendMessage(window, WM_SIZE, 0, 0);
}

void SettingsDialog::Layout() {
    RECT client;
    GetClientRect(window, &client);
    // Rows from the top: the language caption at gap, its field at rowHeight + 2*gap, the lock
    // caption at 2*rowHeight + 4*gap and its field at 3*rowHeight + 4*gap. For example, with
    // rowHeight 28 and gap 4 the fields start at y 36 and 100.
    const int w = client.right - 2 * margin;
    languageChoice.Move(margin, rowHeight + 2 * gap, w, rowHeight);
    lockTimeChoice.Move(margin, 3 * rowHeight + 4 * gap, w, rowHeight);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

void SettingsDialog::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (contentVisible) {
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (SkinImage* back = Shared().listBackground.get())
            back->Draw(dc, 0, 0, client.right, client.bottom, 0, 0);
        // A fresh font is made for each paint. ScopedSelect, declared later, is destroyed first
        // and restores the old font; GdiOwner then frees this one.
        platform::GdiOwner<HFONT> font(CreateAppFont(18, true, false));
        platform::ScopedSelect select(dc, font);
        SetBkMode(dc, TRANSPARENT);
        const int w = client.right - margin;
        RECT first{margin, gap, w, gap + rowHeight};
        RECT second{margin, 2 * rowHeight + 4 * gap, w, 3 * rowHeight + 4 * gap};
        const UINT flags = DT_NOPREFIX | DT_NOCLIP | DT_WORDBREAK;
        DrawText(dc, AppLocalizer().Text("IDS_SELECT_LANGUAGE").c_str(), -1, &first, flags);
        DrawText(dc, AppLocalizer().Text("IDS_AUTO_BLOCK").c_str(), -1, &second, flags);
    }
    EndPaint(window, &ps);
}

void SettingsDialog::Apply() {
    const auto language = static_cast<uint32_t>(languageChoice.SelectedValue());
    // Only a real change of language reloads. The templates are then read and sorted again; if
    // that fails, the old list stays and an error box is shown.
    if (language != AppLocalizer().CurrentLanguage()) {
        AppLocalizer().LoadLanguage(language, true);
        if (SafeDatabase* safe = Shared().safe) {
            auto templates = std::make_unique<TemplateList>();
            if (safe->LoadTemplates(SafeDatabase::kTemplateRecords, templates.get())) {
                templates->Sort(safe->Order());
                Shared().templates = std::move(templates);
            } else {
                MessageBox(window, AppLocalizer().Text("IDS_MSG_ERROR").c_str(), nullptr,
                           MB_ICONERROR);
            }
        }
    }
    const int index = lockTimeChoice.Selection();
    if (!watch || index < 0)
        return;
    // Index 0 also stops the watch. Every valid index is stored and followed by Touch.
    if (index == 0)
        watch->Stop();
    watch->SetLockIndex(index);
    watch->Touch();
}

BOOL SettingsDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer is null until WM_INITDIALOG stores it, so earlier messages just return 0.
    auto* self = reinterpret_cast<SettingsDialog*>(GetWindowLong(hwnd, GWL_USERDATA));
    if (message == WM_INITDIALOG) {
        SetWindowLong(hwnd, GWL_USERDATA, lParam);
        self = reinterpret_cast<SettingsDialog*>(lParam);
        self->window = hwnd;
        activateInfo = SHACTIVATEINFO{};
        activateInfo.cbSize = 12;
        self->Initialise();
        return 0;
    }
    if (!self)
        return 0;
    switch (message) {
        case WM_SIZE:
            // When AppProfile().Refresh() reports true, MSG_ORIENTATION_CHANGED is sent to this
            // dialog, and the case below hands it to the parent.
            if (AppProfile().Refresh())
                SendMessage(hwnd, MSG_ORIENTATION_CHANGED, 0, 0);
            self->Layout();
            return 0;
        case WM_ACTIVATE:
            SHHandleWMActivate(hwnd, wParam, lParam, &activateInfo, 0);
            if (AppProfile().Refresh())
                SendMessage(hwnd, MSG_ORIENTATION_CHANGED, 0, 0);
            AppProfile().ShowInputPanel(false);
            // Tells the program's ActivityWatch whether this dialog has just become active.
            if (ActivityWatch* watch = AppActivityWatch())
                watch->OnAppActivate(LOWORD(wParam) == WA_ACTIVE);
            return 0;
        case WM_PAINT:
            self->Paint();
            return 1;
        case WM_ERASEBKGND:
            // Paint fills the client area itself, so the default erase is skipped.
            return 1;
        case WM_SETTINGCHANGE:
            SHHandleWMSettingChange(hwnd, wParam, lParam, &activateInfo);
            return 0;
        case WM_COMMAND:
            // Apply runs before EndDialog, so when Run sees IDOK the changes are already in force.
            if (LOWORD(wParam) == IDOK) {
                self->Apply();
                EndDialog(hwnd, IDOK);
                return 1;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(hwnd, IDCANCEL);
                return 1;
            }
            return 0;
        case WM_HOTKEY:
            // Only the key-up of the overridden Escape ends the dialog, so one press cancels once.
            if (HIWORD(lParam) == VK_ESCAPE && (LOWORD(lParam) & MOD_KEYUP))
                EndDialog(hwnd, IDCANCEL);
            return 0;
        case MSG_ORIENTATION_CHANGED:
            SendMessage(GetParent(hwnd), message, wParam, lParam);
            return 1;
        default:
            return 0;
    }
}
