// Starts the SDL2 backend (under Xvfb in the tests), paints a window and
// checks that the desktop window shows it: exit 0 when the screenshot read
// back from the window is mostly the painted colour, 2 when it is not, 3
// when nothing happened in time.
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/PlatformMain.h"
#include "platform/gfx/Gdi.h"
#include "platform/window/WindowApi.h"
#include "tests/platform/core/ChildProcess.h"

namespace {

std::string g_shot;

LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
            FillRect(dc, &r, green);
            DeleteObject(green);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_TIMER:
            if (wParam == 1) {
                KillTimer(hwnd, 1);
                std::string error;
                if (!platform::CurrentBackend()->Screenshot(g_shot, &error))
                    PostQuitMessage(2);
                int w = 0, h = 0;
                std::vector<unsigned char> rgb;
                if (!testkit::ReadPng(g_shot, &w, &h, &rgb))
                    PostQuitMessage(2);
                size_t green = 0;
                for (size_t i = 0; i + 2 < rgb.size(); i += 3)
                    if (rgb[i] < 40 && rgb[i + 1] > 150 && rgb[i + 2] < 40)
                        ++green;
                // Zoom 2: 480 x 640 window pixels; the window covers all but the top bar.
                PostQuitMessage(w == 480 && h == 640 && green > rgb.size() / 3 / 2 ? 0 : 2);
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
    wc.lpszClassName = u"SdlProbe";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, u"SdlProbe", u"SDL", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    SetTimer(w, 1, 500, nullptr);
    SetTimer(w, 2, 20000, nullptr);  // the check never ran
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0))
        DispatchMessage(&msg);
    return static_cast<int>(msg.wParam);
}

}  // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/zafora-sdl-XXXXXX";
    if (!mkdtemp(folder))
        return 4;
    setenv("ZAFORA_BACKEND", "sdl", 1);
    setenv("ZAFORA_DEVICE_DIR", folder, 1);
    setenv("ZAFORA_ZOOM", "2", 1);
    g_shot = std::string(folder) + "/window.png";
    const int code = platform::RunPlatformMain(argc, argv, Main);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    return code;
}
