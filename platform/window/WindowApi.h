// The window calls the screens use, with the handheld platform's names and
// documented behaviour: classes and procedures, creation, parent/child and
// owner, window data and subclassing, messages (send, post, the loop),
// timers, focus, activation, capture, invalidation and paint, hot keys.
//
// One thread does everything. SendMessage calls the window procedure at
// once (re-entrantly); PostMessage queues. GetMessage returns, in this
// order: posted messages (input included, in arrival order), WM_QUIT once
// PostQuitMessage was called and no posted message is left, WM_PAINT for
// windows with an update area (parents before children), WM_TIMER for due
// timers. When none is ready it lets the backend wait for input or time.
//
// Handles: a window handle is valid from CreateWindowEx until its
// WM_NCDESTROY; every call refuses a stale handle with its failure value.
#pragma once

#include "platform/Messages.h"
#include "platform/Types.h"

using ATOM = WORD;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using INT_PTR = intptr_t;

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCTSTR lpszMenuName = nullptr;
    LPCTSTR lpszClassName = nullptr;
};

struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0, cx = 0, y = 0, x = 0;
    LONG style = 0;
    LPCTSTR lpszName = nullptr;
    LPCTSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[32] = {};
};

struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0, y = 0, cx = 0, cy = 0;
    UINT flags = 0;
};

// Header of every WM_NOTIFY record.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    int code = 0;
};

// PeekMessage flags.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// ---- Classes ------------------------------------------------------------
// A class name is unique per process; registering it twice fails.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCTSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCTSTR className, WNDCLASS* out);
int GetClassName(HWND hwnd, LPTSTR buffer, int capacity);

// ---- Creation and destruction ------------------------------------------
// For a child (WS_CHILD), `menuOrId` is its control id. For a top-level
// window `parent` is its owner. Sends WM_CREATE (returning -1 fails the
// creation and destroys the window), then WM_SIZE and WM_MOVE; shows the
// window when WS_VISIBLE is given.
HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    void* param);
HWND CreateWindow(LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param);
// Destroys owned windows first, then sends WM_DESTROY to the window and its
// children (parent first) and WM_NCDESTROY (children first).
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// ---- Window procedure and data ------------------------------------------
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// GWL_WNDPROC replaces the procedure (subclassing) and returns the old one;
// GWL_USERDATA, GWL_ID, GWL_STYLE, GWL_EXSTYLE as documented. On a dialog,
// DWL_MSGRESULT, DWL_DLGPROC and DWL_USER reach the dialog's own slots.
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLong(HWND hwnd, int index);
BOOL SetWindowText(HWND hwnd, LPCTSTR text);
int GetWindowText(HWND hwnd, LPTSTR buffer, int capacity);
int GetWindowTextLength(HWND hwnd);

// ---- Relations -----------------------------------------------------------
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a top-level window
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
// Top-level windows of this process by class and/or title (null matches
// any); when none is found here, those of another running copy.
HWND FindWindow(LPCTSTR className, LPCTSTR windowName);
// Returns the thread id (1) and stores the owning process id.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

// ---- Geometry and visibility ---------------------------------------------
BOOL GetWindowRect(HWND hwnd, RECT* out);  // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* out);  // (0, 0, width, height)
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Sends WM_WINDOWPOSCHANGED, then WM_SIZE / WM_MOVE when they changed.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL ShowWindow(HWND hwnd, int command);  // previous visibility
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // previous state was disabled
BOOL IsWindowEnabled(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
HWND WindowFromPoint(POINT screenPoint);

// ---- Messages --------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Null window: a message for the thread, returned with a null hwnd.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Blocks until a message is ready; 0 for WM_QUIT, else nonzero. A filter
// window selects its messages only; min/max 0 select every message.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// As GetMessage but never waits; FALSE when nothing is ready.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Key-down messages of character keys queue their WM_CHAR next.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
DWORD GetMessagePos();
LONG GetMessageTime();
// Blocks until a message is ready without taking it.
BOOL WaitMessage();

// ---- Timers ------------------------------------------------------------------
// Arming the same (window, id) again restarts its count-down. The first
// WM_TIMER comes `elapse` ms after arming, then every `elapse` ms (never
// more than one pending per timer). With a null window the timer id is
// chosen and returned.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Focus, activation, capture --------------------------------------------
// SetFocus sends WM_KILLFOCUS (wParam: the window getting the focus) then
// WM_SETFOCUS (wParam: the window losing it); it activates the window's
// top-level window first when that is not active. Returns the old focus.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// WM_ACTIVATE goes to the window losing activation (WA_INACTIVE, lParam the
// window gaining it) and to the window gaining it (WA_ACTIVE or, for a tap,
// WA_CLICKACTIVE; lParam the window losing it).
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
// The active window of the program in front: one of this program's, or a
// window of another program (process id from GetWindowThreadProcessId).
// Handle bit 0 set: the window's last active owned window comes forward.
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// Mouse messages go to the capture window until ReleaseCapture;
// WM_CAPTURECHANGED tells the window losing it.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// ---- Invalidation and paint ----------------------------------------------------
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);  // null rect: all
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL UpdateWindow(HWND hwnd);  // sends WM_PAINT now when there is something to paint
BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase);
// Sends WM_ERASEBKGND when the update area asked for erasing (fErase is
// TRUE when the window did not erase), validates the update area, and gives
// a context clipped to it.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A context over the window's client area; null window: the whole screen.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// ---- Hot keys ----------------------------------------------------------------------
// A key with a hot key is delivered as WM_HOTKEY (wParam: id; lParam: low
// word the modifiers, MOD_KEYUP on release, high word the key) on press and
// release to the registration of the active top-level window (or its
// child), instead of going to the focus as WM_KEYDOWN / WM_KEYUP.
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey);
BOOL UnregisterHotKey(HWND hwnd, int id);

// ---- Key state -------------------------------------------------------------------
constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
constexpr DWORD KEYEVENTF_SILENT = 0x0004;  // no key click; the key still arrives
// Negative (high bit set) while the key is down.
int16_t GetKeyState(int virtualKey);
int16_t GetAsyncKeyState(int virtualKey);
// A synthetic key press or release, queued like a real one.
void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, uintptr_t extraInfo);

// ---- Misc ------------------------------------------------------------------------------
HCURSOR LoadCursor(HINSTANCE instance, LPCTSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
void MessageBeep(UINT type);
