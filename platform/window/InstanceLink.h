// Top-level windows across running copies of the program on one device.
//
// Each running copy listens on a Unix socket "<pid>.sock" (mode 0600; peers
// must run as the same user) in a folder named after a hash of the device
// folder's path, "zafora-<hash>", so copies on other devices never meet.
// That folder lies in $XDG_RUNTIME_DIR, or without it in
// $TMPDIR/zafora-<uid> (TMPDIR defaults to /tmp); each folder is made 0700
// and used only when it is really a folder, this user's and closed to
// others (another user may have made the name first: then no link).
// Another copy finds a window by class name and title (FindWindow), brings
// it to the foreground and sends it WM_CLOSE. Only messages that carry no
// pointers cross (WM_CLOSE, WM_NULL); others are refused, so another
// process can never make this one follow an address. Requests are served
// while the message loop waits for input (Poll).
#pragma once

#include <string>

#include "platform/Types.h"

namespace platform {

class InstanceLink {
public:
    // Starts listening for this process in `deviceFolder`; false with a
    // message when the socket cannot be made (the program still runs, but
    // other copies cannot find it).
    static bool Start(const std::string& deviceFolder, std::string* error);
    static void Stop();
    // Serves waiting requests; never blocks.
    static void Poll();
    // The listening socket (-1 when not started), for backends that wait
    // on it together with their own events.
    static int ListenFd();

    // A window of another copy, or null.
    static HWND FindRemote(LPCTSTR className, LPCTSTR windowName);
    static LRESULT SendRemote(HWND proxy, UINT message, WPARAM wParam, LPARAM lParam);
    static BOOL ForegroundRemote(HWND proxy, bool lastActivePopup);

    // Whether a copy of the program runs for `deviceFolder` (one listens
    // there, whatever it shows), asked without listening and without making
    // any folder: for helper programs that must leave a running copy alone.
    static bool IsRunning(const std::string& deviceFolder);
};

}  // namespace platform
