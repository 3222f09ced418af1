/*
 * Reads a dialog template field by field through ResourceCursor, in one fixed order: the dialog's
 * header, its item count, then that many items. Any short read or leftover byte fails the whole
 * parse.
 */
#include "platform/resources/DialogTemplate.h"

#include "platform/resources/ResourceCursor.h"

namespace platform {

bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate& out) {
    ResourceCursor in(data, size);
    DialogTemplate t;
    uint16_t count = 0;
    if (!in.U32(t.style) || !in.U32(t.exStyle) || !in.I16(t.x) || !in.I16(t.y) || !in.I16(t.cx) ||
        !in.I16(t.cy) || !in.U16(t.pointSize) || !in.Text(t.font) || !in.Text(t.title) ||
        !in.U16(count))
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        DialogItemTemplate item;
        if (!in.U32(item.style) || !in.U32(item.exStyle) || !in.I16(item.x) || !in.I16(item.y) ||
            !in.I16(item.cx) || !in.I16(item.cy) || !in.U16(item.id) || !in.Text(item.className) ||
            !in.Text(item.text))
            return false;
        t.items.push_back(std::move(item));
    }
    // Trailing bytes fail the parse even when every item read correctly.
    if (!in.AtEnd())
        return false;
    // out is assigned only after every field and the end check have passed, so a failed parse
    // leaves it as it was.
    out = std::move(t);
    return true;
}

bool LoadDialogTemplate(HMODULE module, WORD id, DialogTemplate& out) {
    // A missing resource fails before any parsing.
    HRSRC found = FindResource(module, MAKEINTRESOURCE(id), RT_DIALOG);
    if (!found)
        return false;
    return ParseDialogTemplate(LockResource(LoadResource(module, found)),
                               SizeofResource(module, found), out);
}

}  // namespace platform
