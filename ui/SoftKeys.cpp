/*
 * Creates soft-key bars from the program's toolbar resources and changes single keys on them.
 * CreateSoftKeyBar fills the platform's menu-bar request and returns the bar window. SetSoftKey
 * first finds the command of the key at a position, either by toolbar button or by menu item
 * depending on the platform's major version. It then changes that button, addressing it by its
 * command.
 */
#include "ui/SoftKeys.h"

#include "localization/Localizer.h"
#include "platform/controls/Menu.h"
#include "platform/controls/Shell.h"
#include "platform/system/SystemApi.h"
#include "ui/AppProfile.h"

HWND CreateSoftKeyBar(HWND parent, int kind, bool keepInputPanelButton) {
    SHMENUBARINFO info;
    info.cbSize = 36;
    info.hwndParent = parent;
    info.hInstRes = AppProfile().Instance();
    // Each key kind names a toolbar resource in the program's instance; the empty kind names none
    // and asks for an empty bar instead.
    switch (kind) {
        case kBarOneKey:
            info.nToolBarId = 1150;
            break;
        case kBarTwoKeys:
            info.nToolBarId = 1151;
            break;
        case kBarMenuKey:
            info.nToolBarId = 1152;
            break;
        case kBarEmpty:
            info.dwFlags = SHCMBF_EMPTYBAR;
            break;
        default:
            return nullptr;
    }
    if (!keepInputPanelButton)
        info.dwFlags |= SHCMBF_HIDESIPBUTTON;
    if (!SHCreateMenuBar(&info))
        return nullptr;
    return info.hwndMB;
}

namespace {

// The command of key `index`, or -1 when it cannot be read.
int CurrentCommand(HWND bar, int index) {
    OSVERSIONINFO version;
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionEx(&version);
    // From major version 5 the bar answers toolbar button queries; otherwise the keys are read as
    // items of the bar's menu by position.
    if (version.dwMajorVersion >= 5) {
        TBBUTTON button;
        if (!SendMessage(bar, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)))
            return -1;
        return button.idCommand;
    }
    HMENU menu = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETMENU, 0, 0));
    if (!menu)
        return -1;
    MENUITEMINFO item;
    item.fMask = MIIM_ID;
    if (!GetMenuItemInfo(menu, index, TRUE, &item))
        return -1;
    return static_cast<int>(item.wID);
}

}  // namespace

void SetSoftKey(HWND bar, int index, bool enabled, const char* textName, int command) {
    if (!bar)
        return;
    const int current = CurrentCommand(bar, index);
    if (current < 0)
        return;
    TBBUTTONINFO info;
    info.cbSize = 32;
    info.dwMask = TBIF_STATE;
    info.fsState = enabled ? TBSTATE_ENABLED : TBSTATE_INDETERMINATE;
    // The buffer must outlive the SendMessage below, which reads the text from it.
    char16_t text[128] = {};
    if (textName) {
        AppLocalizer().Lookup(textName, text, 128);
        info.dwMask |= TBIF_TEXT;
        info.pszText = text;
    }
    if (command) {
        info.dwMask |= TBIF_COMMAND;
        info.idCommand = command;
    }
    // Without the by-index flag, TB_SETBUTTONINFO finds a button by its command, which is why the
    // current command was looked up. A new command given in the same call then replaces it on that
    // button.
    SendMessage(bar, TB_SETBUTTONINFO, current, reinterpret_cast<LPARAM>(&info));
}
