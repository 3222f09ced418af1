// A small program on the layer for the end-to-end tests: a full-screen
// window with a box that changes colour when tapped, a text, an idle timer
// of ten minutes, and the single-instance commands of a real program.
//   (no argument)  runs; Enter ends it with 5; WM_CLOSE ends it with 6
//   "Destroy"      closes a running copy: 0, or 9 when none runs
//   "single"       1 when a copy runs (and brings it forward), else runs
#include "platform/backend/PlatformMain.h"
#include "platform/controls/Shell.h"
#include "platform/gfx/Gdi.h"
#include "platform/system/SystemApi.h"
#include "platform/window/Dialog.h"
#include "platform/window/WindowApi.h"

namespace {

// Window class name that the "Destroy" and "single" commands pass to FindWindow, so a second
// process can find a running copy only by this name.
constexpr char16_t kClass[] = u"ProbeMain";
// Box colour: false paints red and true paints blue. Each press inside kBox flips it.
bool g_blue = false;
// Set once when the idle timer fires and never cleared, so "Locked" stays drawn from then on.
bool g_locked = false;
// Set only when activation passes to a window of a different process, not to one of this program's
// own windows.
bool g_awaySeen = false;
const char16_t* g_gesture = nullptr;  // "Held" or "Tapped" after a press in the lower area
// The WM_LBUTTONDOWN hit test includes left and top but excludes right and bottom, the same bounds
// FillRect paints. For example, the press at (50, 100) falls inside the box.
const RECT kBox{20, 34, 100, 114};    // client coordinates

LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            // The brush is created and deleted within each paint, so no GDI object outlives
            // WM_PAINT.
            HBRUSH box = CreateSolidBrush(g_blue ? RGB(0, 0, 255) : RGB(255, 0, 0));
            FillRect(dc, &kBox, box);
            DeleteObject(box);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            RECT line{20, 130, 220, 150};
            DrawText(dc, u"Hello", -1, &line, DT_LEFT | DT_SINGLELINE);
            if (g_locked) {
                line = RECT{20, 160, 220, 180};
                DrawText(dc, u"Locked", -1, &line, DT_LEFT | DT_SINGLELINE);
            }
            if (g_gesture) {
                line = RECT{20, 220, 220, 240};
                DrawText(dc, g_gesture, -1, &line, DT_LEFT | DT_SINGLELINE);
            }
            if (g_awaySeen) {
                line = RECT{20, 190, 220, 210};
                DrawText(dc, u"Away seen", -1, &line, DT_LEFT | DT_SINGLELINE);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            // Presses inside the box only change the colour. Presses outside it above y 250 do
            // nothing at all.
            if (x >= kBox.left && x < kBox.right && y >= kBox.top && y < kBox.bottom) {
                g_blue = !g_blue;
                InvalidateRect(hwnd, &kBox, FALSE);
            } else if (y >= 250) {
                SHRGINFO info;
                info.hwndClient = hwnd;
                info.ptDown = POINT{x, y};
                // Only a GN_CONTEXTMENU result counts as held. Every other result of the
                // recogniser is shown as a tap.
                const bool held = SHRecognizeGesture(&info) == static_cast<DWORD>(GN_CONTEXTMENU);
                g_gesture = held ? u"Held" : u"Tapped";
                // The whole client area is invalidated with erase because the drawn text changes,
                // not just the box.
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        }
        case WM_TIMER:
            // Only the idle timer's id is handled. It is killed before locking, so the lock
            // happens once, not every ten minutes.
            if (wParam == 666) {
                KillTimer(hwnd, 666);
                g_locked = true;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                DWORD pid = 0;
                GetWindowThreadProcessId(GetForegroundWindow(), &pid);
                // pid stays 0 when there is no foreground window, and such a deactivation is not
                // counted.
                if (pid && pid != GetCurrentProcessId()) {
                    g_awaySeen = true;
                    InvalidateRect(hwnd, nullptr, TRUE);
                }
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN)
                PostQuitMessage(5);
            return 0;
        case WM_GETDLGCODE:
            // Asking for all keys keeps IsDialogMessage in the message loop from taking Enter, so
            // WM_KEYDOWN still sees VK_RETURN and can end the run with 5.
            return DLGC_WANTALLKEYS;
        case WM_CLOSE:
            // The quit code is posted before the window is destroyed, so the loop ends with 6 once
            // the queue reaches WM_QUIT.
            PostQuitMessage(6);
            DestroyWindow(hwnd);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

int ProbeMain(HINSTANCE instance, LPCTSTR commandLine) {
    // The whole argument is compared with each command. Any other text, or none, starts the
    // program normally.
    const std::u16string command = commandLine;
    if (command == u"Destroy") {
        HWND running = FindWindow(kClass, nullptr);
        if (!running)
            return 9;
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(running) | 1));
        // The running copy handles WM_CLOSE by ending its own loop with code 6. This process then
        // reports 0.
        SendMessage(running, WM_CLOSE, 0, 0);
        return 0;
    }
    if (command == u"single") {
        // When no copy is found, "single" falls through to a normal start, so it returns 1 only
        // when it brought another copy forward.
        if (HWND running = FindWindow(kClass, nullptr)) {
            SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(running) | 1));
            return 1;
        }
    }
    WNDCLASS wc;
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    // Registration and window creation both report failure as 2.
    if (!RegisterClass(&wc))
        return 2;
    HWND main = CreateWindowEx(0, kClass, u"Probe", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!main)
        return 2;
    // 600000 ms is the ten-minute idle timer that WM_TIMER turns into the lock.
    SetTimer(main, 666, 600000, nullptr);
    MSG msg;
    // The loop stops when GetMessage returns 0 for WM_QUIT, and also on a negative error result.
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (!IsDialogMessage(main, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // After WM_QUIT, wParam carries the code given to PostQuitMessage: 5 for Enter, 6 for
    // WM_CLOSE.
    return static_cast<int>(msg.wParam);
}

}  // namespace

// The install key and command line go to RunPlatformMain, which calls ProbeMain. Its result is the
// process exit code.
int main(int argc, char** argv) {
    platform::ProgramInfo info;
    info.installKey = u"SOFTWARE\\Apps\\Probe";
    return platform::RunPlatformMain(argc, argv, ProbeMain, info);
}
