// Soft-key bar definitions and the menus they refer to.
//
// A bar definition is raw data (RT_RCDATA) of 16-bit words: menu id, button
// count, then per button image, command, state, style, string id, reserved,
// submenu index (0xFFFF: none). The menu with the bar's menu id (RT_MENU)
// holds the items; its layout is in platform/resources/FORMAT.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/Resources.h"

namespace platform {

constexpr int16_t I_IMAGENONE = -2;
constexpr WORD NOMENU = 0xFFFF;
constexpr WORD MF_POPUP_FLAG = 0x0010;
constexpr WORD MF_END_FLAG = 0x0080;

struct MenuBarButton {
    int16_t image = I_IMAGENONE;
    WORD command = 0;
    WORD state = 0;
    WORD style = 0;
    WORD stringId = 0;
    WORD reserved = 0;
    WORD subMenu = NOMENU;
};

struct MenuBarResource {
    WORD menuId = 0;
    std::vector<MenuBarButton> buttons;
};

struct MenuTemplateItem {
    WORD flags = 0;  // MF_POPUP_FLAG for a popup (which has children, no id)
    WORD id = 0;
    std::u16string text;
    std::vector<MenuTemplateItem> children;
};

bool ParseMenuBar(const void* data, size_t size, MenuBarResource& out);
bool LoadMenuBar(HMODULE module, WORD id, MenuBarResource& out);
// The top-level items of a menu resource.
bool ParseMenuTemplate(const void* data, size_t size, std::vector<MenuTemplateItem>& out);
bool LoadMenuTemplate(HMODULE module, WORD id, std::vector<MenuTemplateItem>& out);

}  // namespace platform
