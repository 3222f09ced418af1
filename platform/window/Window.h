// The object behind a window handle.
//
// Windows are owned by the WindowManager: they are created by CreateWindowEx
// and freed after WM_NCDESTROY. A handle stays a plain pointer; every entry
// point checks it against the manager's set of live windows first, so a
// stale handle is refused rather than followed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace platform {

class Bitmap;
struct WindowClass;
struct DialogState;

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool IsChild() const;  // WS_CHILD: lives inside its parent's client area
    Window* TopLevel();    // this window or the top-level window that holds it
    // Offset of the client area's top-left from the top-level window's.
    POINT OffsetInTopLevel() const;
    // The client area in screen coordinates.
    RECT ScreenRect() const;
    bool IsVisibleOnScreen() const;  // it and every ancestor visible
    bool IsEnabledChain() const;     // it and every ancestor enabled

    const WindowClass* windowClass = nullptr;
    WNDPROC proc = nullptr;
    Window* parent = nullptr;       // for children
    Window* owner = nullptr;        // for top-level windows
    std::vector<Window*> children;  // z-order, last is topmost
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG id = 0;  // control id of a child
    LPARAM userData = 0;
    HINSTANCE instance = nullptr;
    std::u16string text;
    RECT rect;  // in the parent's client coordinates (screen for top-level)

    // Paint state.
    RECT updateRect;  // client coordinates; empty: nothing to paint
    bool eraseNeeded = false;
    bool inPaint = false;

    // Focus restored when this top-level window is activated again.
    Window* lastFocus = nullptr;
    DWORD fullScreenFlags = 0;  // set by SHInitDialog: the window follows the screen
    bool destroying = false;
    DWORD processId = 0;       // owning process (foreign windows of the simulation)
    uint64_t remoteToken = 0;  // nonzero: a window of another running copy

    std::unique_ptr<DialogState> dialog;  // dialogs only
    std::unique_ptr<Bitmap> surface;      // top-level windows: their pixels
};

}  // namespace platform
