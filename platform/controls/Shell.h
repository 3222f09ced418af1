// The shell's calls that belong with the controls: the soft-key bar,
// tap-and-hold and the input panel. (Full-screen dialogs, activation and
// setting changes are in platform/window/Shell.h.)
//
// The soft-key bar is a window of its own along the bottom of the screen,
// owned by the screen that made it and destroyed with it. Its keys answer
// taps and the two soft keys of the keypad; a key pressed posts WM_COMMAND
// with its command to the screen, and a menu key first sends the screen
// WM_INITMENUPOPUP (wParam the popup, low word of lParam the key's command)
// and then shows the popup above the key. A full-screen screen is kept
// above the bar, also after the screen turns. Bar messages: TB_GETBUTTON,
// TB_BUTTONCOUNT, TB_GETBUTTONINFO, TB_SETBUTTONINFO (by command),
// SHCMBM_GETMENU, SHCMBM_GETSUBMENU (lParam: the key's command) and
// SHCMBM_OVERRIDEKEY (wParam VK_ESCAPE; lParam low word the mask, high word
// the values of SHMBOF_NODEFAULT | SHMBOF_NOTIFY): while overridden, Back
// reaches the screen as WM_HOTKEY (high word of lParam VK_ESCAPE) instead of
// closing it.
#pragma once

#include "platform/controls/ControlDefs.h"

// Makes the bar described by `info` (resource nToolBarId of hInstRes, or an
// empty bar with SHCMBF_EMPTYBAR) and stores it in info->hwndMB.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
// Waits while the stylus stays down near info->ptDown. Held long enough:
// returns GN_CONTEXTMENU and, with SHRG_NOTIFYPARENT, sends the parent of
// info->hwndClient WM_NOTIFY (NMRGINFO, code GN_CONTEXTMENU). Lifted or
// moved first: returns 0 and leaves the stylus messages queued.
DWORD SHRecognizeGesture(SHRGINFO* info);
BOOL SHSipPreference(HWND hwnd, SIPSTATE state);
BOOL SipShowIM(DWORD flags);

namespace platform {

// How long the stylus must stay down for tap-and-hold, and how far it may
// wander meanwhile (pixels at the 240 class).
constexpr int kHoldMs = 600;
constexpr int kHoldSlop = 5;

// Height of the soft-key bar at the current density.
int SoftKeyBarHeight();

// Whether the input panel is shown (it draws nothing on a device with a
// keyboard; screens only keep its state).
bool InputPanelShown();

}  // namespace platform
