/*
 * Implements menus and the HMENU functions over them. Each Menu enters a process-wide set when
 * built and leaves it when destroyed, and every function checks handles against that set first. An
 * item holds either a command id or a submenu it owns, so deleting a menu frees its whole tree.
 * Locate turns a position in one menu, or a command id anywhere in the tree, into the holding menu
 * and index. Insert, Remove and the item get and set functions work through it.
 */
#include "platform/controls/Menu.h"

#include <algorithm>
#include <unordered_set>

namespace platform {
namespace {

std::unordered_set<const Menu*>& LiveMenus() {
    // Function-local static, built on first use.
    static std::unordered_set<const Menu*> live;
    return live;
}

}  // namespace

Menu::Menu(bool isPopup) : popup_(isPopup) {
    LiveMenus().insert(this);
}

Menu::~Menu() {
    LiveMenus().erase(this);
    // Each submenu's destructor removes it from the live set and frees its own submenus in turn.
    for (Item& item : items_)
        delete item.popup;
}

bool Menu::IsLive(const Menu* menu) {
    return menu && LiveMenus().count(menu) != 0;
}

// Direct command items are searched first, then submenus in order, so an id here wins over the
// same id deeper. *owner is written only on success and must not be null.
int Menu::Find(UINT id, Menu** owner) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!(items_[i].flags & (MF_POPUP | MF_SEPARATOR)) && items_[i].id == id) {
            *owner = this;
            return static_cast<int>(i);
        }
    }
    for (Item& item : items_) {
        if (item.popup) {
            const int found = item.popup->Find(id, owner);
            if (found >= 0)
                return found;
        }
    }
    return -1;
}

}  // namespace platform

using platform::Menu;

namespace {

// The item named by `item` (position or command), and the menu holding it.
Menu::Item* Locate(HMENU menu, UINT item, bool byPosition, Menu** owner = nullptr,
                   int* index = nullptr) {
    if (!Menu::IsLive(menu))
        return nullptr;
    Menu* holder = menu;
    int i = -1;
    // By position only this menu's own items count; by command the whole tree is searched.
    if (byPosition) {
        if (item < menu->Items().size())
            i = static_cast<int>(item);
    } else {
        i = menu->Find(item, &holder);
    }
    if (i < 0)
        return nullptr;
    if (owner)
        *owner = holder;
    if (index)
        *index = i;
    return &holder->Items()[i];
}

bool Insert(HMENU menu, int at, UINT flags, uintptr_t item, LPCTSTR text) {
    if (!Menu::IsLive(menu))
        return false;
    Menu::Item entry;
    // Only these five flags are kept; MF_BYPOSITION and any others are dropped.
    entry.flags = flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP | MF_CHECKED);
    if (flags & MF_POPUP) {
        auto* sub = reinterpret_cast<Menu*>(item);
        // Refuses a submenu handle that is not live, or the menu itself.
        if (!Menu::IsLive(sub) || sub == menu)
            return false;
        // The new item now owns the submenu, and it is freed with this menu.
        entry.popup = sub;
    } else {
        entry.id = static_cast<UINT>(item);
    }
    if (text && !(flags & MF_SEPARATOR))
        entry.text = text;
    auto& items = menu->Items();
    // An out-of-range position appends.
    if (at < 0 || at > static_cast<int>(items.size()))
        at = static_cast<int>(items.size());
    items.insert(items.begin() + at, std::move(entry));
    return true;
}

}  // namespace

HMENU CreateMenu() {
    return new Menu(false);
}
HMENU CreatePopupMenu() {
    return new Menu(true);
}

BOOL DestroyMenu(HMENU menu) {
    if (!Menu::IsLive(menu))
        return FALSE;
    delete menu;
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, uintptr_t item, LPCTSTR text) {
    return Insert(menu, -1, flags, item, text) ? TRUE : FALSE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, uintptr_t item, LPCTSTR text) {
    if (!Menu::IsLive(menu))
        return FALSE;
    int at = -1;
    if (flags & MF_BYPOSITION) {
        // (UINT)-1 means append.
        at = position == 0xFFFFFFFF ? -1 : static_cast<int>(position);
    } else {
        Menu* owner = nullptr;
        int index = -1;
        // Inserts before the found command in whichever menu holds it; if the command is not
        // found, `at` stays -1 and the item is appended to `menu`.
        if (Locate(menu, position, false, &owner, &index)) {
            return Insert(owner, index, flags & ~MF_BYPOSITION, item, text) ? TRUE : FALSE;
        }
    }
    return Insert(menu, at, flags & ~MF_BYPOSITION, item, text) ? TRUE : FALSE;
}

static BOOL Remove(HMENU menu, UINT position, UINT flags, bool free) {
    Menu* owner = nullptr;
    int index = -1;
    Menu::Item* it = Locate(menu, position, (flags & MF_BYPOSITION) != 0, &owner, &index);
    if (!it)
        return FALSE;
    // Only DeleteMenu frees the submenu; after RemoveMenu the caller still holds it.
    if (free)
        delete it->popup;
    owner->Items().erase(owner->Items().begin() + index);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return Remove(menu, position, flags, false);
}
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return Remove(menu, position, flags, true);
}

DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    Menu::Item* it = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!it)
        return static_cast<DWORD>(-1);
    // The old grayed and disabled bits; 0 means the item was enabled.
    const DWORD previous = it->flags & (MF_GRAYED | MF_DISABLED);
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

int GetMenuItemCount(HMENU menu) {
    return Menu::IsLive(menu) ? static_cast<int>(menu->Items().size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    if (!Menu::IsLive(menu) || position < 0 || position >= static_cast<int>(menu->Items().size()))
        return static_cast<UINT>(-1);
    const Menu::Item& item = menu->Items()[position];
    return item.popup ? static_cast<UINT>(-1) : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    if (!Menu::IsLive(menu) || position < 0 || position >= static_cast<int>(menu->Items().size()))
        return nullptr;
    return menu->Items()[position].popup;
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info) {
    Menu::Item* it = Locate(menu, item, byPosition != 0);
    if (!it || !info)
        return FALSE;
    if (info->fMask & MIIM_ID)
        info->wID = it->id;
    if (info->fMask & MIIM_STATE)
        info->fState = (it->flags & MF_GRAYED) ? MFS_GRAYED : MFS_ENABLED;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = it->popup;
    if (info->fMask & MIIM_TYPE) {
        // Only the separator bit is reported as the type.
        info->fType = it->flags & MF_SEPARATOR;
        if (info->dwTypeData && info->cch > 0) {
            // Copies at most cch-1 units plus a terminator, then sets cch to the full length; a
            // 10-unit text with cch 4 copies 3 units and cch becomes 10, so a short buffer can be
            // detected.
            const size_t n = std::min<size_t>(it->text.size(), info->cch - 1);
            it->text.copy(info->dwTypeData, n);
            info->dwTypeData[n] = 0;
        }
        info->cch = static_cast<UINT>(it->text.size());
    }
    return TRUE;
}

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info) {
    Menu::Item* it = Locate(menu, item, byPosition != 0);
    if (!it || !info)
        return FALSE;
    if (info->fMask & MIIM_ID)
        it->id = info->wID;
    if (info->fMask & MIIM_STATE)
        it->flags = (it->flags & ~MF_GRAYED) | ((info->fState & MFS_GRAYED) ? MF_GRAYED : 0);
    if ((info->fMask & MIIM_TYPE) && info->dwTypeData)
        it->text = info->dwTypeData;
    return TRUE;
}
