// Menu tables of the screens: rows of command id and text key.
#pragma once

#include <cstdint>

struct MenuEntry {
    int32_t command;  // 0: submenu header; -1: end of a submenu
    const char* key;  // IDS_ key of the item's text
};

constexpr int32_t kMenuSubmenu = 0;
constexpr int32_t kMenuEndSubmenu = -1;

// Lets a screen hide or grey its menu items.
class MenuItemState {
public:
    enum State { kShow = 0, kLeaveOut = 1, kGreyed = 2 };
    virtual int StateOf(const MenuEntry& entry) = 0;

protected:
    ~MenuItemState() = default;
};
