// Menus: lists of string items (plain, greyed, separators) and popups.
//
// A Menu owns its submenus; DestroyMenu frees the whole tree. Handles are
// checked against the live menus, so a stale HMENU is refused.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/ControlDefs.h"

namespace platform {

class Menu {
public:
    struct Item {
        UINT flags = 0;  // MF_GRAYED, MF_SEPARATOR, MF_POPUP, MF_CHECKED
        UINT id = 0;
        std::u16string text;
        Menu* popup = nullptr;  // owned
    };

    explicit Menu(bool isPopup);
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    static bool IsLive(const Menu* menu);

    bool IsPopup() const { return popup_; }
    std::vector<Item>& Items() { return items_; }
    // Index of the item with command `id` (searching submenus too, in which
    // case *owner is the menu holding it), or -1.
    int Find(UINT id, Menu** owner);

private:
    bool popup_;
    std::vector<Item> items_;
};

}  // namespace platform

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
// `item` is a command id, or a submenu (HMENU cast) with MF_POPUP.
BOOL AppendMenu(HMENU menu, UINT flags, uintptr_t item, LPCTSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, uintptr_t item, LPCTSTR text);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // a submenu is kept, not freed
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // a submenu is freed
// Returns the previous state (MF_GRAYED or MF_ENABLED), or -1.
DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // -1 for a popup or none
HMENU GetSubMenu(HMENU menu, int position);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info);
BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info);
