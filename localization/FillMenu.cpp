// Localizer: menus and dialogs in the current language.
#include "localization/Localizer.h"
#include "platform/Messages.h"
#include "platform/controls/Menu.h"
#include "platform/window/Dialog.h"

namespace {
constexpr size_t kMenuText = 260;
}  // namespace

// Empties `menu` by deleting position 0 until that fails, then refills it from the table, so a
// null table leaves it empty. The provider (kShow when there is none) is asked only about headers
// and top-level rows; rows inside a submenu are added whenever their key is found.
void Localizer::FillMenu(HMENU menu, const MenuEntry* table, size_t count,
                         MenuItemState* provider) const {
    if (!menu)
        return;
    while (DeleteMenu(menu, 0, MF_BYPOSITION)) {
    }
    if (!table)
        return;
    char16_t text[kMenuText];
    for (size_t i = 0; i < count; ++i) {
        const MenuEntry& entry = table[i];
        if (entry.command == kMenuEndSubmenu)
            continue;
        const int state = provider ? provider->StateOf(entry) : MenuItemState::kShow;
        // A header whose key is missing is dropped; its items then follow
        // as top-level items.
        if (!Lookup(entry.key, text, kMenuText))
            continue;
        // The rows after a header, up to its end row, fill the popup, and a popup whose header
        // state is not kShow is destroyed along with its items. Setting i to the end row lets the
        // loop's ++i step past it; with no end row, j reaches count and the loop stops.
        if (entry.command == kMenuSubmenu) {
            HMENU popup = CreatePopupMenu();
            size_t j = i + 1;
            char16_t itemText[kMenuText];
            for (; j < count && table[j].command != kMenuEndSubmenu; ++j) {
                if (popup && Lookup(table[j].key, itemText, kMenuText))
                    AppendMenu(popup, MF_STRING, static_cast<uint32_t>(table[j].command), itemText);
            }
            if (popup) {
                if (state != MenuItemState::kShow)
                    DestroyMenu(popup);
                else
                    AppendMenu(menu, MF_STRING | MF_POPUP, reinterpret_cast<uintptr_t>(popup),
                               text);
            }
            i = j;  // continue after the end row
            continue;
        }
        if (state == MenuItemState::kLeaveOut)
            continue;
        const UINT flags = MF_STRING | (state == MenuItemState::kGreyed ? MF_GRAYED : 0);
        AppendMenu(menu, flags, static_cast<uint32_t>(entry.command), text);
    }
}

intptr_t Localizer::RunDialog(uint16_t id, HWND parent, DLGPROC proc, LPARAM param) const {
    return DialogBoxParam(DialogModule(id), MAKEINTRESOURCE(id), parent, proc, param);
}
