// Tracking a popup menu: shows it at a point, runs its own loop until the
// user chooses an item or dismisses it, and returns the choice.
//
// While the menu is open it takes the keys (Up, Down, Enter, Right opens a
// submenu, Left and Back close one) and the stylus (a tap outside closes
// it). Greyed items and separators cannot be chosen. The owner hears
// WM_INITMENUPOPUP before each menu level opens, unless TPM_NONOTIFY.
#pragma once

#include "platform/controls/ControlDefs.h"

// With TPM_RETURNCMD: the chosen command, or 0. Without: TRUE when an item
// was chosen, and WM_COMMAND with the command is posted to `owner`.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* ignored);
// Closes the menu being tracked, if any (as a tap outside would).
void EndMenu();
