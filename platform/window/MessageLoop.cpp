// Send, post, the message loop and timers.
#include <algorithm>
#include <cstdio>

#include "platform/system/Clock.h"
#include "platform/window/FolderWatch.h"
#include "platform/window/InstanceLink.h"
#include "platform/window/Window.h"
#include "platform/window/WindowManager.h"
#include "secure/Wipe.h"

using platform::Clock;
using platform::Window;
using platform::WindowManager;

namespace {

// Bounds of 0 and 0 select every message. Otherwise the range is inclusive, so min = max =
// WM_PAINT selects only paint, and min > max matches nothing.
bool InRange(UINT message, UINT min, UINT max) {
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

// Key messages whose WM_CHAR was queued with them carry this scan code.
constexpr LPARAM kTypedScanCode = 0xFF;

}  // namespace

namespace platform {

// Looks in the documented order: queued posts, quit, paint, then timers. With `remove` false
// nothing is consumed, which lets WaitMessage and PeekMessage with PM_NOREMOVE look ahead.
bool WindowManager::TakeMessage(MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
    // Posted messages (and input) in arrival order.
    for (auto it = queue_.begin(); it != queue_.end();) {
        // Entries for windows destroyed since they were posted are dropped during the scan,
        // matching or not. Thread messages (null hwnd) stay.
        if (it->msg.hwnd && !IsLive(it->msg.hwnd)) {
            it = queue_.erase(it);
            continue;
        }
        if ((!filter || it->msg.hwnd == filter) && InRange(it->msg.message, min, max)) {
            *msg = it->msg;
            if (remove)
                queue_.erase(it);
            return true;
        }
        ++it;
    }
    // WM_QUIT is built from the flag, not queued. It ignores the window filter and comes only once
    // no queued message matches. The flag clears only when the message is removed.
    if (quitPosted) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(quitCode);
        msg->time = static_cast<DWORD>(Clock::NowMs());
        if (remove)
            quitPosted = false;
        return true;
    }
    if (InRange(WM_PAINT, min, max)) {
        if (Window* w = FindWindowToPaint(filter)) {
            *msg = MSG{};
            msg->hwnd = w;
            msg->message = WM_PAINT;
            msg->time = static_cast<DWORD>(Clock::NowMs());
            // WM_PAINT keeps coming back until BeginPaint or ValidateRect empties the update rect,
            // so a handler that never validates gets it on every call.
            return true;  // stays until the window validates itself
        }
    }
    if (InRange(WM_TIMER, min, max)) {
        const int64_t now = Clock::NowMs();
        Timer* best = nullptr;
        for (Timer& t : timers_) {
            if (t.due > now || (filter && t.hwnd != filter))
                continue;
            // Among due timers the earliest due wins, so the most overdue is served first.
            if (!best || t.due < best->due)
                best = &t;
        }
        if (best) {
            *msg = MSG{};
            msg->hwnd = best->hwnd;
            msg->message = WM_TIMER;
            msg->wParam = best->id;
            // The callback rides in lParam so that DispatchMessage can call it directly.
            msg->lParam = reinterpret_cast<LPARAM>(best->proc);
            msg->time = static_cast<DWORD>(now);
            if (remove)
                best->due = now + best->elapse;
            return true;
        }
    }
    return false;
}

}  // namespace platform

namespace {

// Lets the backend wait for input or time when nothing is ready. Returns
// false when nothing can ever arrive (no backend and no timer).
bool WaitForSomething() {
    auto& wm = WindowManager::Instance();
    // Requests from other copies and folder changes are served before waiting, so they are handled
    // while the loop is idle.
    platform::InstanceLink::Poll();
    platform::FolderWatch::Poll();
    if (platform::IdleHandler* idle = wm.Idle()) {
        idle->OnIdle(wm.NextTimerDue());
        return true;
    }
    const int64_t due = wm.NextTimerDue();
    if (due < 0)
        return false;
    // With a virtual clock, time jumps straight to the next due timer, so timers fire without real
    // waiting.
    if (Clock::IsVirtual())
        Clock::Advance(due - Clock::NowMs());
    return true;
}

}  // namespace

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& wm = WindowManager::Instance();
    Window* w = wm.Live(hwnd);
    if (!w)
        return 0;
    // A window of another copy is reached through the link, which carries only pointer-free
    // messages.
    if (w->remoteToken)
        return platform::InstanceLink::SendRemote(w, message, wParam, lParam);
    if (!w->proc)
        return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& wm = WindowManager::Instance();
    if (hwnd == HWND_BROADCAST) {
        // Only top-level windows with this manager's process id get the broadcast; windows with
        // another process id are skipped.
        for (Window* t : wm.TopLevels())
            if (t->processId == wm.processId)
                wm.Post(t, message, wParam, lParam);
        return TRUE;
    }
    if (hwnd && !wm.IsLive(hwnd))
        return FALSE;
    // A remote window has no queue here, so posting to it fails instead of queueing.
    if (hwnd && hwnd->remoteToken)
        return FALSE;
    wm.Post(hwnd, message, wParam, lParam);
    return TRUE;
}

BOOL PostThreadMessage(DWORD, UINT message, WPARAM wParam, LPARAM lParam) {
    // The thread id is ignored because one thread does everything; the message is queued with a
    // null hwnd.
    WindowManager::Instance().Post(nullptr, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    auto& wm = WindowManager::Instance();
    // Only flags the quit; a second call replaces the exit code.
    wm.quitPosted = true;
    wm.quitCode = exitCode;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    auto& wm = WindowManager::Instance();
    if (!msg)
        return -1;
    // What the last message's handling left in its ended frames (a card's
    // texts, read into short strings on the stack) goes before the next is
    // taken. Frames of a later handling may cover those bytes without ever
    // writing them, and then no wipe below that handling reaches them: the
    // lock's own wipe, for one, starts below its caller's frame.
    secure::WipeUnusedStack();
    for (;;) {
        if (wm.TakeMessage(msg, hwnd, filterMin, filterMax, true))
            break;
        // When nothing can ever arrive, a WM_QUIT with wParam -1 is made up so the caller's loop
        // ends instead of blocking forever. quitPosted is left as it was.
        if (!WaitForSomething()) {
            std::fprintf(stderr, "zafora: the message loop has nothing left to wait for\n");
            *msg = MSG{};
            msg->message = WM_QUIT;
            msg->wParam = static_cast<WPARAM>(-1);
            break;
        }
    }
    // lastMessage feeds GetMessagePos and GetMessageTime.
    wm.lastMessage = *msg;
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    auto& wm = WindowManager::Instance();
    if (!msg)
        return FALSE;
    platform::InstanceLink::Poll();
    platform::FolderWatch::Poll();
    if (!wm.TakeMessage(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0))
        return FALSE;
    // Only a removed message becomes lastMessage; a peek without removal leaves it unchanged.
    if (removeFlags & PM_REMOVE)
        wm.lastMessage = *msg;
    return TRUE;
}

BOOL WaitMessage() {
    auto& wm = WindowManager::Instance();
    MSG msg;
    while (!wm.TakeMessage(&msg, nullptr, 0, 0, false))
        if (!WaitForSomething())
            return FALSE;
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN)
        return FALSE;
    // Scan code 0xFF marks key-downs whose WM_CHAR is already queued; translating them would type
    // the character twice.
    if (((msg->lParam >> 16) & 0xFF) == kTypedScanCode)
        return FALSE;
    char16_t c = 0;
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (vk == VK_RETURN)
        c = u'\r';
    else if (vk == VK_BACK)
        c = 8;
    else if (vk == VK_TAB)
        c = u'\t';
    else if (vk == VK_ESCAPE)
        c = 0x1B;
    else if (vk == VK_SPACE)
        c = u' ';
    else if (vk >= 'A' && vk <= 'Z')
        c = static_cast<char16_t>(vk - 'A' + 'a');
    else if (vk >= '0' && vk <= '9')
        c = static_cast<char16_t>(vk);
    if (!c)
        return FALSE;
    // Only the low 16 bits of lParam are passed on; the scan code and higher bits are dropped.
    WindowManager::Instance().Post(msg->hwnd, WM_CHAR, c, msg->lParam & 0xFFFF, true);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg)
        return 0;
    auto& wm = WindowManager::Instance();
    // A timer with a callback calls it directly instead of reaching the window procedure; dwTime
    // is the current clock. A thread timer (null hwnd) still runs.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (!msg->hwnd || wm.IsLive(msg->hwnd))
            proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(Clock::NowMs()));
        return 0;
    }
    if (!msg->hwnd || !wm.IsLive(msg->hwnd))
        return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessagePos() {
    const MSG& m = WindowManager::Instance().lastMessage;
    // x goes in the low word and y in the high word, each cut to 16 bits, so x = -1 is stored as
    // 0xFFFF.
    return static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(m.pt.x), static_cast<WORD>(m.pt.y)));
}

LONG GetMessageTime() {
    return static_cast<LONG>(WindowManager::Instance().lastMessage.time);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    auto& wm = WindowManager::Instance();
    // Timers cannot be set on a dead window or on a window of another copy; 0 reports the failure.
    if (hwnd && (!wm.IsLive(hwnd) || hwnd->remoteToken))
        return 0;
    // A thread timer with id 0 gets a fresh id from the counter. A window timer keeps id 0 and
    // reports 1 below, so success is never 0.
    if (!hwnd && id == 0)
        id = ++wm.nextThreadTimerId;
    // Elapse is raised to at least 10 ms, so SetTimer(h, 1, 0, p) fires every 10 ms rather than
    // spinning the loop.
    elapse = std::max<UINT>(elapse, 10);
    const int64_t due = Clock::NowMs() + elapse;
    for (auto& t : wm.Timers()) {
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = due;  // re-arming restarts the count-down
            return hwnd ? (id ? id : 1) : id;
        }
    }
    wm.Timers().push_back({hwnd, id, elapse, proc, due});
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& timers = WindowManager::Instance().Timers();
    const auto before = timers.size();
    // Every timer matching (hwnd, id) is removed; TRUE only when at least one existed.
    std::erase_if(timers,
                  [&](const WindowManager::Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return timers.size() != before ? TRUE : FALSE;
}
