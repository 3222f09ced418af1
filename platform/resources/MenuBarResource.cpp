/*
 * Parses two resource layouts with ResourceCursor. One is a menu bar of fixed-layout button
 * records in RT_RCDATA. The other is a menu template in RT_MENU, whose popups nest through
 * recursive ParseItems calls. Both fail on short input or trailing bytes, and both write to out
 * only on success.
 */
#include "platform/resources/MenuBarResource.h"

#include "platform/resources/ResourceCursor.h"

namespace platform {
namespace {

constexpr int kMaxMenuDepth = 8;

bool ParseItems(ResourceCursor& in, std::vector<MenuTemplateItem>& out, int depth) {
    // Depth counts popup levels from 0 at the top, so popups nest at most eight deep, and deeper
    // input fails instead of recursing further.
    if (depth > kMaxMenuDepth)
        return false;
    for (;;) {
        MenuTemplateItem item;
        if (!in.U16(item.flags))
            return false;
        // Popup items carry no id, and their children follow directly after the text.
        if (!(item.flags & MF_POPUP_FLAG) && !in.U16(item.id))
            return false;
        if (!in.Text(item.text))
            return false;
        if ((item.flags & MF_POPUP_FLAG) && !ParseItems(in, item.children, depth + 1))
            return false;
        const bool last = item.flags & MF_END_FLAG;
        out.push_back(std::move(item));
        // The end flag closes a level. A level without one reads on until the cursor runs out, and
        // the parse fails.
        if (last)
            return true;
    }
}

}  // namespace

bool ParseMenuBar(const void* data, size_t size, MenuBarResource& out) {
    ResourceCursor in(data, size);
    MenuBarResource bar;
    uint16_t count = 0;
    if (!in.U16(bar.menuId) || !in.U16(count))
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        MenuBarButton b;
        // Each button is seven fields, read in this order.
        if (!in.I16(b.image) || !in.U16(b.command) || !in.U16(b.state) || !in.U16(b.style) ||
            !in.U16(b.stringId) || !in.U16(b.reserved) || !in.U16(b.subMenu))
            return false;
        bar.buttons.push_back(b);
    }
    if (!in.AtEnd())
        return false;
    out = std::move(bar);
    return true;
}

bool LoadMenuBar(HMODULE module, WORD id, MenuBarResource& out) {
    HRSRC found = FindResource(module, MAKEINTRESOURCE(id), RT_RCDATA);
    return found && ParseMenuBar(LockResource(LoadResource(module, found)),
                                 SizeofResource(module, found), out);
}

bool ParseMenuTemplate(const void* data, size_t size, std::vector<MenuTemplateItem>& out) {
    ResourceCursor in(data, size);
    std::vector<MenuTemplateItem> items;
    // The whole resource must be one top-level list, closed by its end flag, with nothing after
    // it.
    if (!ParseItems(in, items, 0) || !in.AtEnd())
        return false;
    out = std::move(items);
    return true;
}

bool LoadMenuTemplate(HMODULE module, WORD id, std::vector<MenuTemplateItem>& out) {
    HRSRC found = FindResource(module, MAKEINTRESOURCE(id), RT_MENU);
    return found && ParseMenuTemplate(LockResource(LoadResource(module, found)),
                                      SizeofResource(module, found), out);
}

}  // namespace platform
