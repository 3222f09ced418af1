// Watching host folders for changes (inotify), for windows.
//
// A window asks to hear when the files of one folder change: created,
// written and closed, renamed in or out, or removed. The changes are read
// while the message loop waits for input (Poll, in both backends), and each
// batch read becomes one posted message to the window that asked, so a
// writer that makes a hundred files wakes the window a few times, not a
// hundred. Names that begin with a dot are not reported: they are the
// temporary files of writers (a file is reported when it is renamed to its
// real name). Subfolders are not watched. When the folder itself goes (it
// is removed, renamed or its file system unmounted) the window hears that
// once more and the watch ends.
#pragma once

#include <string>

#include "platform/Types.h"

namespace platform {

class FolderWatch {
public:
    // Posts `message` (wParam the watch's id, lParam 0) to `hwnd` after
    // changes in `hostFolder`. Returns the watch's id (above 0), or 0 with
    // a message when the folder cannot be watched (missing, no rights, too
    // many watches).
    static int Start(HWND hwnd, UINT message, const std::string& hostFolder, std::string* error);
    // Ends a watch; unknown or ended ids are ignored.
    static void Stop(int id);
    // Whether the watch still runs (false once its folder went).
    static bool IsRunning(int id);
    // Reads waiting changes and posts their messages; never blocks. Watches
    // of windows that no longer exist end here.
    static void Poll();
    // The descriptor to wait on together with other events (-1 when no
    // watch was ever started).
    static int Fd();
};

}  // namespace platform
