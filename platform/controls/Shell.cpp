/*
 * Builds soft-key bars from menu bar resources and keeps the input panel's shown state.
 * SHCreateMenuBar loads the bar resource, builds an HMENU tree from its menu template with
 * BuildMenu, and makes one soft key per button. It then hands the keys and the menu to
 * CreateSoftKeyBarWindow. A file-level flag is set by SHSipPreference and SipShowIM and read by
 * InputPanelShown.
 */
#include "platform/controls/Shell.h"

#include "platform/controls/Menu.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/resources/MenuBarResource.h"

namespace {

bool g_panelShown = false;

// Recursive. A popup entry gets a submenu built from its children, passed as the item's id. Other
// items keep only their grayed and separator flags from the template.
HMENU BuildMenu(const std::vector<platform::MenuTemplateItem>& items, bool popup) {
    HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    for (const auto& item : items) {
        if (item.flags & platform::MF_POPUP_FLAG) {
            HMENU sub = BuildMenu(item.children, true);
            AppendMenu(menu, MF_POPUP | MF_STRING, reinterpret_cast<uintptr_t>(sub),
                       item.text.c_str());
        } else {
            AppendMenu(menu, MF_STRING | (item.flags & (MF_GRAYED | MF_SEPARATOR)), item.id,
                       item.text.c_str());
        }
    }
    return menu;
}

}  // namespace

namespace platform {

bool InputPanelShown() {
    return g_panelShown;
}

}  // namespace platform

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
    if (!info || !IsWindow(info->hwndParent))
        return FALSE;
    info->hwndMB = nullptr;
    std::vector<platform::SoftKey> keys;
    HMENU menu = nullptr;
    if (!(info->dwFlags & SHCMBF_EMPTYBAR)) {
        platform::MenuBarResource bar;
        // A missing bar resource fails before anything is made. A missing menu template only
        // leaves menu null, so the keys then get neither default text nor popups.
        if (!platform::LoadMenuBar(info->hInstRes, static_cast<WORD>(info->nToolBarId), bar))
            return FALSE;
        std::vector<platform::MenuTemplateItem> items;
        if (platform::LoadMenuTemplate(info->hInstRes, bar.menuId, items))
            menu = BuildMenu(items, false);
        for (size_t i = 0; i < bar.buttons.size(); ++i) {
            const platform::MenuBarButton& b = bar.buttons[i];
            platform::SoftKey key;
            key.command = b.command;
            key.state = static_cast<BYTE>(b.state);
            key.style = static_cast<BYTE>(b.style);
            // A key's text starts as the text of the top-level menu item at the same position. A
            // string resource that loads with a nonzero length replaces it.
            if (menu && i < static_cast<size_t>(GetMenuItemCount(menu)))
                key.text = menu->Items()[i].text;
            if (b.stringId) {
                char16_t text[128];
                if (LoadString(info->hInstRes, b.stringId, text, 128) > 0)
                    key.text = text;
            }
            if (b.subMenu != platform::NOMENU && menu)
                key.popup = GetSubMenu(menu, b.subMenu);
            keys.push_back(std::move(key));
        }
    }
    info->hwndMB = platform::CreateSoftKeyBarWindow(info->hwndParent, std::move(keys), menu);
    // On failure the menu built here is destroyed. On success the bar window keeps it and destroys
    // it in WM_NCDESTROY.
    if (!info->hwndMB) {
        if (menu)
            DestroyMenu(menu);
        return FALSE;
    }
    return TRUE;
}

BOOL SHSipPreference(HWND, SIPSTATE state) {
    // Any other state leaves the flag as it was.
    if (state == SIP_UP)
        g_panelShown = true;
    else if (state == SIP_DOWN || state == SIP_FORCEDOWN)
        g_panelShown = false;
    return TRUE;
}

BOOL SipShowIM(DWORD flags) {
    g_panelShown = (flags & SIPF_ON) != 0;
    return TRUE;
}
