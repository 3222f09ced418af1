// Message numbers, key codes, style bits and flag values of the windowing
// API the layer offers. Values are the layer's own; where callers rely on a
// value (key codes equal to character codes, message-box flags laid out in
// the usual nibbles, the program's private messages from WM_USER on), the
// conventional value is kept so code written against the API reads the same.
#pragma once

#include "platform/Types.h"

// ---- Window messages ----------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
// A program's private messages start at WM_USER (0x0400) and WM_APP (0x8000), so no message of the
// layer here may be given a value in those ranges.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_GETDLGCODE = 0x0087;
// WM_KEYFIRST and WM_KEYLAST bound the key messages for range tests from 0x0100 to 0x0108;
// WM_KEYDOWN shares the first value, and a new key message must fall inside the range to be
// caught.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_ENTERIDLE = 0x0121;
// The WM_CTLCOLOR messages run consecutively from 0x0132 to 0x0138, so a handler may test the
// whole span at once.
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// WM_MOUSEFIRST and WM_MOUSELAST bound the mouse messages the same way; WM_MOUSEMOVE shares the
// first value.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_MOUSELAST = 0x0209;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
// The clipboard and undo messages are consecutive, 0x0300 to 0x0304.
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
// WM_HOTKEY has the same value as SHBBK_MESSAGE further down, so a handler for one also receives
// the other; its lParam holds MOD_ flags in the low word and the key in the high word.
constexpr UINT WM_HOTKEY = 0x0312;
// The SHCMBM_ messages are WM_USER + 400 to 403, that is 0x0590 to 0x0593, so a program's own
// WM_USER-based messages must stay clear of that span.
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE: low word of wParam.
constexpr WORD WA_INACTIVE = 0;
// WA_ACTIVE and WA_CLICKACTIVE both mean the window gained activation; only WA_INACTIVE, zero,
// means it lost it.
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

// WM_SIZE: wParam.
constexpr WPARAM SIZE_RESTORED = 0;

// WM_SETTINGCHANGE: wParam for a change of the work area (screen rotation).
constexpr WPARAM SETTINGCHANGE_RESET = 0x3002;

// Mouse-message key state in wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;

// WM_GETDLGCODE results.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// DLGC_WANTALLKEYS and DLGC_WANTMESSAGE share 0x0004, so a result cannot tell them apart; the
// other results are distinct bits ORed together, for example DLGC_WANTARROWS | DLGC_WANTCHARS is
// 0x0081.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// ---- Virtual keys. Letters and digits are their upper-case characters. ---
constexpr UINT VK_LBUTTON = 0x01;
// Because key codes equal character codes, VK_BACK, VK_TAB, VK_RETURN and VK_SPACE match '\b',
// '\t', '\r' and ' '; a WM_KEYDOWN for Enter and a WM_CHAR for '\r' carry the same number, so
// handlers must check the message, not only the value.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
// The arrow keys equal the characters '%', '&', '\'' and '('.
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
// VK_F1 to VK_F4 are consecutive, 0x70 to 0x73, and the handheld soft keys below are aliases of
// them.
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
// Handheld keys: soft keys, Back, the directional pad and its action key.
constexpr UINT VK_TSOFT1 = VK_F1;
constexpr UINT VK_TSOFT2 = VK_F2;
constexpr UINT VK_TTALK = VK_F3;
constexpr UINT VK_TEND = VK_F4;
// Back arrives as VK_ESCAPE and the action key as VK_RETURN, so code that reacts to Escape or
// Enter also reacts to these handheld keys.
constexpr UINT VK_TBACK = VK_ESCAPE;
constexpr UINT VK_TUP = VK_UP;
constexpr UINT VK_TDOWN = VK_DOWN;
constexpr UINT VK_TLEFT = VK_LEFT;
constexpr UINT VK_TRIGHT = VK_RIGHT;
constexpr UINT VK_TACTION = VK_RETURN;

// Hot-key modifiers (low word of a WM_HOTKEY lParam; the key is the high word).
constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;
constexpr UINT MOD_KEYUP = 0x1000;

// ---- Window styles ------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
// Styles are bits combined with |, and WS_OVERLAPPED is zero and adds nothing. WS_CAPTION
// (0x00C00000) equals WS_BORDER | WS_DLGFRAME, so a caption test must check (style & WS_CAPTION)
// == WS_CAPTION.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// WS_EX_ values belong in the separate extended style word read with GWL_EXSTYLE; WS_EX_NOACTIVATE
// has the same bit as WS_DISABLED (0x08000000), so the two words must not be mixed.
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
constexpr DWORD WS_EX_CAPTIONOKBTN = 0x80000000;

// Dialog template styles.
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_CENTER = 0x0800;

// Edit control styles.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;

// Static control styles.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_NOTIFY = 0x0100;
constexpr DWORD SS_CENTERIMAGE = 0x0200;

// ---- ShowWindow ---------------------------------------------------------
constexpr int SW_HIDE = 0;
// These are single values passed alone, not bits: SW_SHOW | SW_MINIMIZE would give 7, which names
// none of them.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;

// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = nullptr;
// HWND_TOPMOST, HWND_NOTOPMOST and HWND_BROADCAST are the numbers -1, -2 and 0xFFFF cast to
// handles, not addresses of windows, so they must never be dereferenced.
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(static_cast<intptr_t>(0xFFFF));

// CreateWindowEx default position and size.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// ---- Window data indices -------------------------------------------------
constexpr int GWL_WNDPROC = -4;
constexpr int GWL_HINSTANCE = -6;
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
// The GWL_ indices are negative while the DWL_ offsets 0, 4 and 8 are non-negative, so the two
// sets never overlap.
constexpr int DWL_MSGRESULT = 0;
constexpr int DWL_DLGPROC = 4;
constexpr int DWL_USER = 8;

// GetWindow relations.
constexpr UINT GW_HWNDFIRST = 0;
// GW_HWNDFIRST to GW_CHILD are plain values 0 to 5, one relation per call, not bits.
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// ---- System metrics and parameters ---------------------------------------
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

constexpr UINT SPI_SETWORKAREA = 0x002F;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETPLATFORMTYPE = 0x0101;
constexpr UINT SPI_GETOEMINFO = 0x0102;

// ---- Message box flags (low nibble buttons, next nibble the icon) --------
constexpr UINT MB_OK = 0x00000000;
// The button set is flags & 0x0F and the icon is flags & 0xF0, so MB_YESNO | MB_ICONQUESTION is
// 0x24; the icon aliases share values, making MB_ICONERROR and MB_ICONSTOP the same request.
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// The default-button choice sits in the third nibble; MB_DEFBUTTON1 and MB_APPLMODAL are zero and
// add nothing when ORed in.
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// Dialog and message-box results / standard command ids.
constexpr int IDOK = 1;
// A message box returns one of these; since IDOK and IDCANCEL are also command ids, LOWORD(wParam)
// of a WM_COMMAND can be compared with them directly.
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ---- Scroll bar requests (low word of WM_VSCROLL wParam) -----------------
constexpr WORD SB_LINEUP = 0;
// SB_ requests are values 0 to 8 in LOWORD(wParam); SB_HORZ, SB_VERT and SB_CTL are a separate set
// naming a scroll bar, and overlap them in value.
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_ENDSCROLL = 8;
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;

// ---- Edit control messages and notifications -----------------------------
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
// EM_SETLIMITTEXT is the same message as EM_LIMITTEXT, so a switch must not list both.
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr UINT EM_SETINPUTMODE = 0x00DE;
constexpr UINT EM_GETINPUTMODE = 0x00DD;
// EN_ codes arrive in the high word of a WM_COMMAND wParam, with the control id in the low word;
// split them with HIWORD and LOWORD.
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_MAXTEXT = 0x0501;

// Input modes of an edit control (EM_SETINPUTMODE lParam).
constexpr LPARAM IM_SPELL = 0;
constexpr LPARAM IM_AMBIG = 1;
constexpr LPARAM IM_NUMBERS = 2;
constexpr LPARAM IM_LAST = IM_NUMBERS;
// IM_ modes are values 0 to IM_LAST (2) inside the low word that IM_MASK selects.
constexpr LPARAM IM_MASK = 0x0000FFFF;
constexpr LPARAM IMMF_SETCLR_SHIFT = 0x00000001;

// Static control notifications.
constexpr WORD STN_CLICKED = 0;

// ---- Date-time picker ----------------------------------------------------
constexpr UINT DTM_FIRST = 0x1000;
// The picker's messages are offsets from DTM_FIRST: 0x1001, 0x1002 and 0x1032.
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
constexpr UINT DTM_SETFORMAT = DTM_FIRST + 50;
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD GDT_VALID = 0;
constexpr DWORD GDT_NONE = 1;
// GDT_ERROR is 0xFFFFFFFF because DWORD is unsigned, so compare with it rather than testing for a
// negative value.
constexpr DWORD GDT_ERROR = static_cast<DWORD>(-1);

// ---- Text drawing flags --------------------------------------------------
constexpr UINT DT_TOP = 0x00000000;
// DT_TOP and DT_LEFT are zero and so are the defaults; DT_CENTER | DT_VCENTER | DT_SINGLELINE is
// 0x0025.
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;

// ---- Popup menus ---------------------------------------------------------
constexpr UINT MF_STRING = 0x0000;
// MF_STRING, MF_ENABLED, MF_BYCOMMAND and MF_UNCHECKED are all zero and only state intent;
// MF_GRAYED | MF_CHECKED is 0x0009.
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_LEFTALIGN = 0x0000;
// Horizontal alignment uses bits 2 and 3 and vertical uses bits 4 and 5, so TPM_CENTERALIGN |
// TPM_VCENTERALIGN is 0x0014.
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// ---- System colours ------------------------------------------------------
constexpr int COLOR_SCROLLBAR = 0;
// The indices skip 10 to 12, 16 and 19 to 24, so a table indexed by them needs 27 entries to reach
// COLOR_STATICTEXT.
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_STATIC = 25;
constexpr int COLOR_STATICTEXT = 26;

// ---- Cursors ---------------------------------------------------------------
inline const LPCTSTR IDC_ARROW = MAKEINTRESOURCE(32512);
// 32512 and 32514 fit in 16 bits, so IS_INTRESOURCE accepts these cursor ids.
inline const LPCTSTR IDC_WAIT = MAKEINTRESOURCE(32514);

// ---- Shell: full-screen dialogs, soft-key bars, gestures ------------------
constexpr DWORD SHIDIM_FLAGS = 0x0001;
// SHIDIF_ values are bits; SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN is
// 0x000D.
constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
constexpr DWORD SHIDIF_SIPDOWN = 0x0008;
constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;
constexpr DWORD SHIDIF_EMPTYMENU = 0x0020;

constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
constexpr DWORD SHCMBF_HIDDEN = 0x0002;
constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;
constexpr DWORD SHCMBF_COLORBK = 0x0008;
constexpr DWORD SHCMBF_HMENU = 0x0010;
constexpr UINT SHCMBM_SETSUBMENU = WM_USER + 400;
constexpr UINT SHCMBM_GETSUBMENU = WM_USER + 401;
constexpr UINT SHCMBM_GETMENU = WM_USER + 402;
constexpr UINT SHCMBM_OVERRIDEKEY = WM_USER + 403;
constexpr UINT SHMBOF_NODEFAULT = 0x00000001;
constexpr UINT SHMBOF_NOTIFY = 0x00000002;

// The shell's hand-back of the Back key to a focused edit control.
constexpr UINT SHBBK_MESSAGE = WM_HOTKEY;

constexpr DWORD SHRG_RETURNCMD = 0x0001;
constexpr DWORD SHRG_NOTIFYPARENT = 0x0002;
constexpr DWORD SHRG_LONGDELAY = 0x0008;
constexpr DWORD SHRG_NOANIMATION = 0x0010;

// Notification codes (code member of an NMHDR).
constexpr int NM_FIRST = 0;
// The program's screens compare the hold gesture's code with 1000.
constexpr int GN_CONTEXTMENU = 1000;
constexpr int DTN_FIRST = -760;
// DTN_ codes are negative offsets from DTN_FIRST, so DTN_DATETIMECHANGE is -759 in an NMHDR's int
// code.
constexpr int DTN_DATETIMECHANGE = DTN_FIRST + 1;

// Input panel.
constexpr DWORD SIPF_OFF = 0x00000000;
constexpr DWORD SIPF_ON = 0x00000001;

// ---- Registry ----------------------------------------------------------------
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000));
// The root keys are the fixed numbers 0x80000000 to 0x80000002 cast to handles, not addresses, so
// they must not be dereferenced.
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002));
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
// These dispositions share the values 1 and 2 with REG_SZ and REG_EXPAND_SZ, so a disposition and
// a value type must be kept in separate variables.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
// KEY_READ includes the KEY_QUERY_VALUE bit (0x00020019 & 1) and KEY_WRITE the KEY_SET_VALUE bit
// (0x00020006 & 2); KEY_ALL_ACCESS covers both.
constexpr DWORD KEY_READ = 0x00020019;
constexpr DWORD KEY_WRITE = 0x00020006;
constexpr DWORD KEY_ALL_ACCESS = 0x000F003F;

// ---- Results of system calls -------------------------------------------------
constexpr LONG ERROR_SUCCESS = 0;
// Results are plain values with ERROR_SUCCESS as zero; compare them for equality and never test
// them as bits.
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_SHARING_VIOLATION = 32;
constexpr LONG ERROR_HANDLE_EOF = 38;
constexpr LONG ERROR_FILE_EXISTS = 80;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
// ERROR_MORE_DATA (234) and ERROR_INSUFFICIENT_BUFFER (122) differ, so a caller that retries with
// a larger buffer must test the code its own call returns.
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_NO_MORE_FILES = 18;
