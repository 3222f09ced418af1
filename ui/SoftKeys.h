// The soft-key bar at the bottom of a screen, with texts from the
// program's string tables.
#pragma once

#include "platform/Types.h"

// Bar kinds: one key (command 1); two keys (1 and 2); a left key and a
// menu key (command 40019) with a popup; an empty bar.
constexpr int kBarOneKey = 90000;
constexpr int kBarTwoKeys = 90001;
constexpr int kBarMenuKey = 90002;
constexpr int kBarEmpty = 90003;
constexpr int kMenuKeyCommand = 40019;

// The bar made for `parent`, or null for an unknown kind or when the
// platform refuses it. The bar belongs to the parent's window.
HWND CreateSoftKeyBar(HWND parent, int kind, bool keepInputPanelButton);

// Sets key `index` (0 left, 1 right): greyed when not enabled (still
// shown), the text of `textName` when not null, the command when not 0.
// Nothing changes when the bar or the key cannot be found.
void SetSoftKey(HWND bar, int index, bool enabled, const char* textName, int command);
inline void SetLeftSoftKey(HWND bar, bool enabled, const char* textName, int command) {
    SetSoftKey(bar, 0, enabled, textName, command);
}
inline void SetRightSoftKey(HWND bar, bool enabled, const char* textName, int command) {
    SetSoftKey(bar, 1, enabled, textName, command);
}
