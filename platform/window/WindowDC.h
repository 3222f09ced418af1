// A window's drawing context for the length of a scope (GetDC ... ReleaseDC),
// for measuring and drawing outside WM_PAINT. Get() is null when the
// window cannot be drawn on (stale, or shown by another process).
#pragma once

#include "platform/window/WindowApi.h"

namespace platform {

class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    HDC Get() const { return dc_; }
    operator HDC() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

}  // namespace platform
