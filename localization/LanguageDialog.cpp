/*
 * Builds the interface-language choice. FillLanguageList fills a combo with the installed
 * languages known to the Localizer, and LanguageDialog shows that combo full screen on first
 * start. Run passes the dialog object to DialogProc as the creation parameter. WM_INITDIALOG
 * stores it in the window's user data and calls Initialise, which puts a ComboControl under the
 * label. Confirming loads the selected entry's value as the language and remembers it.
 * InstallLanguageChooser registers a callback that builds and runs a new dialog each time it is
 * called.
 */
#include "localization/LanguageDialog.h"

#include <algorithm>
#include <map>

#include "localization/Localizer.h"
#include "platform/controls/ControlDefs.h"
#include "platform/controls/ControlLook.h"
#include "platform/gfx/Gdi.h"
#include "platform/system/Locale.h"
#include "platform/window/Dialog.h"
#include "platform/window/Shell.h"
#include "shell/ActivityWatch.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/SoftKeys.h"

void FillLanguageList(ComboControl& combo) {
    // CurrentLanguage gives English while no language is set, so a fresh start preselects the
    // English entry when one is listed.
    const uint32_t current = AppLocalizer().CurrentLanguage();
    std::map<uint32_t, std::u16string> names;
    AppLocalizer().LanguageNames(names);
    int selection = -1;
    // "None chosen" (read as English) is offered only when no English file
    // is installed; otherwise English would be listed twice.
    if (!names.count(Localizer::kEnglish)) {
        char16_t english[260] = {};
        GetLocaleInfo(Localizer::kEnglish, LOCALE_SLANGUAGE, english, 260);
        combo.AddEntry(english);
        combo.SetEntryValue(0, 0);
    }
    for (const auto& [id, name] : names) {
        combo.AddEntry(name.c_str());
        // The entry just added is the last one, and its value is the language id, which DialogProc
        // reads back through SelectedValue.
        const int index = combo.Entries().Count() - 1;
        combo.SetEntryValue(index, static_cast<int>(id));
        if (id == current)
            selection = index;
    }
    // When the current language has no entry, the combo is left without a set selection. One case
    // is English with no English file, where entry 0 has value 0 rather than 1033.
    if (selection >= 0)
        combo.SetSelection(selection);
    combo.Redraw(true);
}

namespace {

// Widens the label to `right` and makes it as tall as its wrapped text
// needs in its own font; returns its bottom-left corner in the parent.
POINT FitLabel(HWND label, int right) {
    RECT r{};
    GetWindowRect(label, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(GetParent(label), &corner);
    if (!label)
        return corner;
    char16_t text[260] = {};
    GetWindowText(label, text, 260);
    RECT need{0, 0, std::max<int>(1, right - corner.x), 0};
    HDC dc = GetDC(label);
    auto font = reinterpret_cast<HFONT>(SendMessage(label, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : platform::look::ControlFont());
    DrawText(dc, text, -1, &need, DT_NOPREFIX | DT_WORDBREAK | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    const int height = std::max<int>(r.bottom - r.top, need.bottom);
    SetWindowPos(label, nullptr, corner.x, corner.y, right - corner.x, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return POINT{corner.x, corner.y + height};
}

}  // namespace

bool LanguageDialog::Run(HWND owner) {
    return AppLocalizer().RunDialog(kTemplate, owner, DialogProc, reinterpret_cast<LPARAM>(this)) ==
           IDOK;
}

void LanguageDialog::Initialise() {
    SHINITDLGINFO info;
    info.dwMask = SHIDIM_FLAGS;
    info.hDlg = window;
    info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
    SHInitDialog(&info);
    SetForegroundWindow(window);
    softKeyBar = CreateSoftKeyBar(window, kBarOneKey, false);
    // Escape is overridden to notify instead of doing its default action, so it arrives as
    // WM_HOTKEY, which DialogProc forwards to the parent.
    if (softKeyBar)
        SendMessage(softKeyBar, SHCMBM_OVERRIDEKEY, VK_ESCAPE,
                    MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
    SetLeftSoftKey(softKeyBar, true, "IDS_CAP_DONE", IDOK);
    // The template's own control under kComboId is destroyed so that the created ComboControl can
    // take that id alone.
    if (HWND old = GetDlgItem(window, kComboId))
        DestroyWindow(old);
    HWND label = GetDlgItem(window, kLabelId);
    char16_t text[128] = {};
    if (AppLocalizer().Lookup("IDS_SELECT_LANGUAGE", text, 128))
        SetWindowText(label, text);
    RECT client;
    GetClientRect(window, &client);
    const int margin = AppProfile().Scale(4);
    // The combo's top is the label's new bottom plus the margin, so a label that wraps onto more
    // lines pushes the combo down.
    const POINT bottom = FitLabel(label, client.right - margin);
    combo.Create(window, u"", margin, bottom.y + margin, client.right - 2 * margin,
                 FontSize(18) + AppProfile().Scale(10), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0,
                 kComboId);
    FillLanguageList(combo);
    combo.Focus();
}

BOOL LanguageDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The user data is only set at WM_INITDIALOG, so self is null for any message that arrives
    // earlier.
    auto* self = reinterpret_cast<LanguageDialog*>(GetWindowLong(hwnd, GWL_USERDATA));
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLong(hwnd, GWL_USERDATA, lParam);
            self = reinterpret_cast<LanguageDialog*>(lParam);
            self->window = hwnd;
            self->Initialise();
            return 0;
        case WM_COMMAND:
            if (!self)
                return 0;
            if (LOWORD(wParam) == IDOK) {
                TouchActivity();
                // A value of 0 (the "None chosen" entry) sets language_ to 0. English strings
                // still load, CurrentLanguage reports English, and no resource module is loaded.
                AppLocalizer().LoadLanguage(static_cast<uint32_t>(self->combo.SelectedValue()),
                                            true);
                EndDialog(hwnd, IDOK);
                return 1;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(hwnd, IDCANCEL);
                return 1;
            }
            return 0;
        case WM_ACTIVATE:
            if (AppProfile().Refresh())
                SendMessage(GetParent(hwnd), MSG_ORIENTATION_CHANGED, 0, 0);
            if (LOWORD(wParam) == WA_ACTIVE)
                AppProfile().ShowInputPanel(false);
            return 0;
        case WM_HOTKEY:
            // The escape notification requested from the soft key bar is passed to the parent
            // instead of closing the dialog.
            if (HIWORD(lParam) == VK_ESCAPE && GetParent(hwnd))
                SendMessage(GetParent(hwnd), message, wParam, lParam);
            return 0;
        default:
            return 0;
    }
}

void InstallLanguageChooser() {
    AppLocalizer().SetLanguageChooser([](HWND parent) {
        // The dialog lives only for this call and Run's result is dropped; Localizer::Initialise
        // returns true after the chooser whatever the user picked.
        LanguageDialog dialog;
        dialog.Run(parent);
    });
}
