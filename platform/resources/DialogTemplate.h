// Dialog templates (resource type RT_DIALOG) in the layout of
// platform/resources/FORMAT.md: the dialog's styles, position and size in
// dialog units, font, title, and its controls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/Resources.h"

namespace platform {

struct DialogItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    std::u16string className;  // "STATIC", "COMBOBOX", "EDIT", "BUTTON", ...
    std::u16string text;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    WORD pointSize = 0;
    std::u16string font;
    std::u16string title;
    std::vector<DialogItemTemplate> items;
};

// False for bytes that end early or carry trailing data.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate& out);
// Finds RT_DIALOG id in module (null: the program) and parses it.
bool LoadDialogTemplate(HMODULE module, WORD id, DialogTemplate& out);

}  // namespace platform
