// The handheld shell's window helpers: full-screen dialog initialisation,
// activation and setting-change handling, and handing the Back key to the
// focused control. (The soft-key bar, gesture recognition and the input
// panel live with the controls.)
#pragma once

#include "platform/Types.h"
#include "platform/window/WindowApi.h"

struct SHINITDLGINFO {
    DWORD dwMask = 0;
    HWND hDlg = nullptr;
    DWORD dwFlags = 0;
};

// Kept by callers between activation and setting-change calls.
struct SHACTIVATEINFO {
    DWORD cbSize = 0;
    HWND hwndLastFocus = nullptr;
    UINT fSipUp : 1 = 0;
    UINT fSipOnDeactivation : 1 = 0;
    UINT fActive : 1 = 0;
    UINT fReserved : 29 = 0;
};

// SHIDIF_SIZEDLGFULLSCREEN: the window covers the work area (the screen
// below the top bar); SHIDIF_SIZEDLG leaves room for a soft-key bar at the
// bottom. The window follows screen rotations (SHHandleWMSettingChange).
BOOL SHInitDialog(SHINITDLGINFO* info);
// Nothing to keep here beyond the record itself; TRUE.
BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info, DWORD flags);
// Resizes a window set up by SHInitDialog to the current work area.
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info);
// Sends the message (the Back key's WM_HOTKEY) to the focused window.
void SHSendBackToFocusWindow(UINT message, WPARAM wParam, LPARAM lParam);
BOOL SHFullScreen(HWND hwnd, DWORD state);
// Steps back to the screen the device showed before the program (another
// program's full-screen window comes to the front); the program keeps
// running and comes back when the user returns to it.
void SHNavigateBack();

namespace platform {
// The shell's bar across the top of the screen, showing the active window's
// title; created by the backend at start.
HWND CreateTopBar();
}  // namespace platform
