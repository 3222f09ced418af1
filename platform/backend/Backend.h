// A backend feeds input into the window manager and shows the finished
// screen. It is the window manager's idle handler: the message loop calls
// OnIdle whenever no message is ready, and the backend then waits for
// input or lets time pass. The core never pushes pixels to the desktop.
#pragma once

#include <string>

#include "platform/window/WindowManager.h"

namespace platform {

class Backend : public IdleHandler {
public:
    ~Backend() override = default;
    // A PNG of what the device screen shows now; false with a message.
    virtual bool Screenshot(const std::string& path, std::string* error) = 0;
};

// The backend in use (null before RunPlatformMain picked one).
Backend* CurrentBackend();
void SetCurrentBackend(Backend* backend);

}  // namespace platform
