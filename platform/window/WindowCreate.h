// Inside the window layer only: window creation from a class already looked
// up. CreateWindowEx resolves a class name first; dialogs create their
// frame and controls from templates with the class in hand.
#pragma once

#include "platform/Types.h"

namespace platform {

struct WindowClass;

// Creates a window of `cls` (or of the plain class when null); the
// arguments are those of CreateWindowEx.
HWND CreateWindowOfClass(const WindowClass* cls, DWORD exStyle, LPCTSTR windowName, DWORD style,
                         int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                         HINSTANCE instance, void* param);

}  // namespace platform
