// Starts the SDL2 backend (under Xvfb in the tests), watches a folder and
// lets another process write a file into it while the message loop waits
// for desktop events: exit 0 when the window is woken by the change, 2 when
// the watch cannot start, 3 when nothing came in time.
#include <unistd.h>
#include <cstdlib>
#include <string>

#include "platform/backend/PlatformMain.h"
#include "platform/window/FolderWatch.h"
#include "platform/window/WindowApi.h"

namespace {

constexpr UINT kChanged = WM_USER + 40;
std::string g_watched;

LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kChanged:
            PostQuitMessage(0);
            return 0;
        case WM_TIMER:
            if (wParam == 1) {
                KillTimer(hwnd, 1);
                // A writer outside the program, as a sync tool is.
                std::system(("sh -c 'echo x > \"" + g_watched + "/a.zbundle\"' &").c_str());
            } else {
                PostQuitMessage(3);
            }
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

int Main(HINSTANCE, LPCTSTR) {
    WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"WatchProbe";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, u"WatchProbe", u"Watch", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    std::string error;
    if (!platform::FolderWatch::Start(w, kChanged, g_watched, &error))
        return 2;
    SetTimer(w, 1, 300, nullptr);
    SetTimer(w, 2, 20000, nullptr);  // the change never arrived
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0))
        DispatchMessage(&msg);
    return static_cast<int>(msg.wParam);
}

}  // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/zafora-sdl-watch-XXXXXX";
    if (!mkdtemp(folder))
        return 4;
    setenv("ZAFORA_BACKEND", "sdl", 1);
    setenv("ZAFORA_DEVICE_DIR", (std::string(folder) + "/device").c_str(), 1);
    g_watched = std::string(folder) + "/card";
    if (std::system(("mkdir -p '" + g_watched + "'").c_str()) != 0)
        return 4;
    const int code = platform::RunPlatformMain(argc, argv, Main);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    return code;
}
