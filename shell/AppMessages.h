// Every private window message of the program, in one list so that no two
// share a number: a screen that received another screen's message by
// mistake would act on a meaningless wParam. The check at the end fails
// the build when a number is used twice. Each message's owner (the
// control or screen that defines what it means) is named beside it.
#pragma once

#include <cstddef>
#include <iterator>

#include "platform/Messages.h"
#include "platform/Types.h"

// The scrolling list (ui/CustomList.h) and its owner.
constexpr UINT MSG_LIST_TAPPED = 0x0554;          // a tap released on the selected row
constexpr UINT MSG_LIST_BACKGROUND = 0x0733;      // lParam 0, wParam a ListBackground*
constexpr UINT MSG_LIST_EDIT = 0x0734;            // wParam: kEditStarting, kEditCommit, kEditCancel
constexpr UINT MSG_LIST_ENTER = 0x0736;           // Enter on the list
constexpr UINT MSG_LIST_EDITOR_ARROW = 0x0738;    // Up or Down in the editor (wParam the key)
constexpr UINT MSG_LIST_CONTEXT_MENU = 0x0801;    // to the list: wParam a ListContextMenu*
constexpr UINT MSG_LIST_CHAR = 0x0802;            // a character typed on the list (wParam)
constexpr UINT MSG_LIST_EDITOR_CHANGED = 0x0803;  // the open editor's text changed

// The password screen (screens/access/PasswordDialog.h): to its parent once
// the safe is open (lParam the typed password, during the call only), and
// posted to itself when a new safe would replace
// files whose index is lost.
constexpr UINT MSG_SAFE_OPENED = 0x0735;
constexpr UINT MSG_TELL_ORPHAN_FILES = 0x0739;

// The icon grid (screens/cards/SelectIconGrid.h).
constexpr UINT MSG_ICON_CHOSEN = 2116;    // grid → its parent, wParam the index
constexpr UINT MSG_ICON_SELECTED = 2117;  // to the grid: select wParam

// The device profile (shell/DeviceProfile.h): sent by a screen to itself
// when Refresh reports a rotation, and passed on from every dialog to its
// parent up to the main window.
constexpr UINT MSG_ORIENTATION_CHANGED = 2407;

// The sync coordinator (screens/folders/SyncCoordinator.h): the folder watch
// tells the main window that the sync folder changed.
constexpr UINT MSG_SYNC_FOLDER_CHANGED = 0x0740;

// The password change (screens/access/ChangePasswordDialog.h), to its
// parent once the password changed: lParam the new password, during the
// call only.
constexpr UINT MSG_PASSWORD_CHANGED = 0x0741;

namespace app_messages {

constexpr UINT kAll[] = {
    MSG_LIST_TAPPED,         MSG_LIST_BACKGROUND,     MSG_LIST_EDIT,
    MSG_LIST_ENTER,          MSG_LIST_EDITOR_ARROW,   MSG_LIST_CONTEXT_MENU,
    MSG_SAFE_OPENED,         MSG_TELL_ORPHAN_FILES,   MSG_ICON_CHOSEN,
    MSG_ICON_SELECTED,       MSG_ORIENTATION_CHANGED, MSG_LIST_CHAR,
    MSG_LIST_EDITOR_CHANGED, MSG_SYNC_FOLDER_CHANGED, MSG_PASSWORD_CHANGED,
};

constexpr bool AllDistinct() {
    for (size_t i = 0; i < std::size(kAll); ++i)
        for (size_t j = i + 1; j < std::size(kAll); ++j)
            if (kAll[i] == kAll[j])
                return false;
    return true;
}

// The platform's own messages end below WM_USER; these must not meet them.
constexpr bool AllPrivate() {
    for (UINT m : kAll)
        if (m < WM_USER)
            return false;
    return true;
}

static_assert(AllDistinct(), "two private messages share a number");
static_assert(AllPrivate(), "a private message lies in the platform's range");

}  // namespace app_messages
