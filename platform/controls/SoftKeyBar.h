// The soft-key bar's window: keys, their texts, states and commands.
// Made by SHCreateMenuBar (Shell.h); internal to the controls.
#pragma once

#include <string>
#include <vector>

#include "platform/controls/ControlDefs.h"

namespace platform {

struct SoftKey {
    int command = 0;
    BYTE state = TBSTATE_ENABLED;
    BYTE style = TBSTYLE_AUTOSIZE;
    std::u16string text;
    HMENU popup = nullptr;  // a menu key's popup (owned by the bar's menu)
};

// Creates the bar window for `owner` with these keys; `menu` (may be null)
// becomes the bar's and is destroyed with it.
HWND CreateSoftKeyBarWindow(HWND owner, std::vector<SoftKey> keys, HMENU menu);

}  // namespace platform
