// Tap-and-hold recognition (SHRecognizeGesture).
#include <cstdlib>

#include "platform/controls/ControlLook.h"
#include "platform/controls/Shell.h"
#include "platform/system/Clock.h"

namespace {

// Hold timer id, checked against WM_TIMER's wParam so other timers still reach their windows.
constexpr UINT_PTR kHoldTimer = 0x7E01;

bool IsStylus(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_MOUSEMOVE;
}

}  // namespace

// Runs a local message loop from the stylus-down point. It returns GN_CONTEXTMENU once the hold
// time passes. It returns 0 on a lift, a move beyond the slop, a key press, WM_QUIT or a failed
// wait.
DWORD SHRecognizeGesture(SHRGINFO* info) {
    if (!info || !IsWindow(info->hwndClient))
        return 0;
    HWND client = info->hwndClient;
    POINT down = info->ptDown;
    ClientToScreen(client, &down);
    const int slop = platform::look::Scale(platform::kHoldSlop);
    // The clock deadline decides; the timer only wakes WaitMessage.
    const int64_t due = platform::Clock::NowMs() + platform::kHoldMs;
    SetTimer(client, kHoldTimer, platform::kHoldMs, nullptr);
    bool held = false;
    for (;;) {
        MSG m;
        // Stylus messages are peeked, not removed, so a lift or drag that ends the wait is still
        // queued for normal handling; only nearby moves are dropped.
        if (PeekMessage(&m, nullptr, WM_MOUSEMOVE, WM_LBUTTONUP, PM_NOREMOVE) &&
            IsStylus(m.message)) {
            POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            ClientToScreen(m.hwnd, &p);
            // Both points are in screen coordinates, so moves reported to other windows compare
            // correctly.
            const bool near = std::abs(p.x - down.x) <= slop && std::abs(p.y - down.y) <= slop;
            if (m.message != WM_MOUSEMOVE || !near)
                break;  // lifted or moved: a plain tap or drag
            PeekMessage(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
            continue;
        }
        if (platform::Clock::NowMs() >= due) {
            held = true;
            break;
        }
        if (PeekMessage(&m, client, WM_TIMER, WM_TIMER, PM_NOREMOVE) && m.wParam == kHoldTimer) {
            // Swallows this loop's own timer so the client's procedure never sees it.
            PeekMessage(&m, client, WM_TIMER, WM_TIMER, PM_REMOVE);
            continue;
        }
        // Everything else (painting, other timers) goes on meanwhile.
        if (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            if (IsStylus(m.message))
                continue;
            // A key press ends the wait and stays in the queue.
            if (m.message == WM_KEYDOWN)
                break;
            PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
            if (m.message == WM_QUIT) {
                // WM_QUIT was removed above, so it is posted again for the outer loop.
                PostQuitMessage(static_cast<int>(m.wParam));
                break;
            }
            DispatchMessage(&m);
            continue;
        }
        if (!WaitMessage())
            break;
    }
    if (IsWindow(client))
        KillTimer(client, kHoldTimer);
    if (!held)
        return 0;
    // The parent gets the control id and the screen point of the press.
    if ((info->dwFlags & SHRG_NOTIFYPARENT) && IsWindow(client)) {
        NMRGINFO nm;
        nm.hdr.hwndFrom = client;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(client));
        nm.hdr.code = GN_CONTEXTMENU;
        nm.ptAction = down;
        HWND parent = GetParent(client);
        if (parent)
            SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    }
    return static_cast<DWORD>(GN_CONTEXTMENU);
}
