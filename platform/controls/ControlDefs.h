// Records and constants of the platform's controls and shell calls that
// platform/Messages.h does not already hold.
#pragma once

#include "platform/Messages.h"
#include "platform/Types.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowApi.h"

// ---- Menus ------------------------------------------------------------------
constexpr UINT MIIM_STATE = 0x0001;
constexpr UINT MIIM_ID = 0x0002;
constexpr UINT MIIM_SUBMENU = 0x0004;
constexpr UINT MIIM_TYPE = 0x0010;
// MFS_GRAYED spans two bits and MFS_ENABLED is zero, so the enabled state can only be recognised
// by testing that the masked greyed bits are clear.
constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_ENABLED = 0x0000;

struct MENUITEMINFO {
    // Each record starts with its own size filled in, so a default one only needs its mask and
    // chosen fields set.
    UINT cbSize = sizeof(MENUITEMINFO);
    UINT fMask = 0;
    UINT fType = 0;
    UINT fState = 0;
    UINT wID = 0;
    HMENU hSubMenu = nullptr;
    void* hbmpChecked = nullptr;
    void* hbmpUnchecked = nullptr;
    uintptr_t dwItemData = 0;
    LPTSTR dwTypeData = nullptr;
    UINT cch = 0;
};

struct TPMPARAMS {
    UINT cbSize = sizeof(TPMPARAMS);
    RECT rcExclude;
};

// ---- Soft-key bar (a toolbar of the shell) -----------------------------------
constexpr UINT TB_GETBUTTON = WM_USER + 23;
// The soft-key bar's messages are offsets from WM_USER.
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
constexpr UINT TB_GETBUTTONINFO = WM_USER + 63;
constexpr UINT TB_SETBUTTONINFO = WM_USER + 64;
// The button states are single bits and combine with |.
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
constexpr BYTE TBSTYLE_BUTTON = 0x00;
constexpr BYTE TBSTYLE_DROPDOWN = 0x08;
constexpr BYTE TBSTYLE_AUTOSIZE = 0x10;
constexpr DWORD TBIF_TEXT = 0x0002;
constexpr DWORD TBIF_STATE = 0x0004;
constexpr DWORD TBIF_STYLE = 0x0008;
constexpr DWORD TBIF_COMMAND = 0x0020;
constexpr int I_IMAGENONE_BUTTON = -2;

struct TBBUTTON {
    // A button defaults to having no image.
    int iBitmap = I_IMAGENONE_BUTTON;
    int idCommand = 0;
    BYTE fsState = 0;
    BYTE fsStyle = 0;
    BYTE bReserved[2] = {};
    uintptr_t dwData = 0;
    intptr_t iString = 0;
};

struct TBBUTTONINFO {
    UINT cbSize = sizeof(TBBUTTONINFO);
    DWORD dwMask = 0;
    int idCommand = 0;
    int iImage = 0;
    BYTE fsState = 0;
    BYTE fsStyle = 0;
    WORD cx = 0;
    uintptr_t lParam = 0;
    LPTSTR pszText = nullptr;
    int cchText = 0;
};

struct SHMENUBARINFO {
    DWORD cbSize = sizeof(SHMENUBARINFO);
    HWND hwndParent = nullptr;
    DWORD dwFlags = 0;
    UINT nToolBarId = 0;
    HINSTANCE hInstRes = nullptr;
    int nBmpId = 0;
    int cBmpImages = 0;
    // Filled in by the call that makes the bar; the other fields are inputs.
    HWND hwndMB = nullptr;  // out: the bar
    COLORREF clrBk = 0;
};

struct SHRGINFO {
    DWORD cbSize = sizeof(SHRGINFO);
    HWND hwndClient = nullptr;
    POINT ptDown;
    DWORD dwFlags = 0;
};

// WM_NOTIFY record of a tap-and-hold.
struct NMRGINFO {
    NMHDR hdr;
    POINT ptAction;
    DWORD dwItemSpec = 0;
};

// Input panel preference (SHSipPreference).
enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };

// ---- Clipboard ---------------------------------------------------------------------
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;
using HANDLE = void*;
using HLOCAL = void*;
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
// LMEM_FIXED is zero, so LPTR is just the zero-init bit, which is all LocalAlloc tests.
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// ---- Common controls ---------------------------------------------------------------
constexpr DWORD ICC_DATE_CLASSES = 0x00000100;
struct INITCOMMONCONTROLSEX {
    // dwSize is preset like the other records' size fields.
    DWORD dwSize = sizeof(INITCOMMONCONTROLSEX);
    DWORD dwICC = 0;
};
