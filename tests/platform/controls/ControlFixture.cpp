/*
 * Sets up each control test on a reset window manager with a virtual clock, a 240 x 320 screen at
 * 96 DPI and a parent window whose procedure records control notifications into the static heard
 * list. The tap, key and typing helpers inject events through the window manager and then pump, so
 * their effects are dispatched before they return. Device is the idle handler: each time the
 * program waits it runs one queued input item, otherwise moves the clock to the next timer, and
 * with neither it posts WM_QUIT.
 */
#include "ControlFixture.h"

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DeviceContext.h"
#include "platform/gfx/Gdi.h"
#include "platform/system/Clock.h"
#include "platform/window/Shell.h"

std::vector<Heard> ControlTest::heard;
HBRUSH ControlTest::editBrush = nullptr;

namespace {

// The messages the fixture cares about are recorded and answered with 0 instead of going to
// DefWindowProc; WM_NOTIFY also records the notification code.
LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
        case WM_INITMENUPOPUP:
        case WM_HOTKEY:
            ControlTest::heard.push_back({message, wParam, lParam, 0});
            return 0;
        case WM_NOTIFY:
            // lParam points to the sender's NMHDR, so its code is copied into the record while the
            // message is handled.
            ControlTest::heard.push_back(
                {message, wParam, lParam, reinterpret_cast<NMHDR*>(lParam)->code});
            return 0;
        case WM_SETTINGCHANGE: {
            SHACTIVATEINFO info;
            info.cbSize = 12;
            SHHandleWMSettingChange(hwnd, wParam, lParam, &info);
            return 0;
        }
        case WM_CTLCOLORSTATIC:
            ControlTest::heard.push_back({message, wParam, lParam, 0});
            return 0;
        // Without editBrush the answer is 0 and edits keep their default colours; once a test sets
        // one, the parent sets text and background colours on the edit's DC and returns the brush.
        case WM_CTLCOLOREDIT:
            ControlTest::heard.push_back({message, wParam, lParam, 0});
            if (!ControlTest::editBrush)
                return 0;
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            SetBkColor(reinterpret_cast<HDC>(wParam), RGB(86, 181, 250));
            return reinterpret_cast<LRESULT>(ControlTest::editBrush);
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// Runs one queued input item per idle call and returns, so the program handles its effects before
// the next item. With no input, a nonnegative nextTimerMs is an absolute time the clock jumps to:
// next timer at 1500 ms with now at 1000 advances 500. With neither, ranDry is set and the quit
// ends the wait.
void Device::OnIdle(int64_t nextTimerMs) {
    if (!input.empty()) {
        // The item is moved out and popped before it runs, so input it queues itself goes behind
        // the remaining items.
        auto next = std::move(input.front());
        input.pop_front();
        next();
        return;
    }
    if (nextTimerMs >= 0) {
        platform::Clock::Advance(nextTimerMs - platform::Clock::NowMs());
        return;
    }
    ranDry = true;
    PostQuitMessage(99);
}

// The window manager and clock are reset and the screen fixed before the parent exists, so each
// test starts from the same state.
void ControlTest::SetUp() {
    Wm().Reset();
    platform::Clock::Reset();
    platform::Clock::UseVirtual(true);
    platform::SetScreenDpi(96);
    Wm().SetScreenSize(240, 320);
    Wm().SetIdleHandler(&device);
    platform::RegisterControlClasses();
    // heard is static and outlives the test object, so it is cleared for each test.
    heard.clear();
    WNDCLASS wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"TestParent";
    RegisterClass(&wc);
    parent = CreateWindowEx(0, u"TestParent", u"Test", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    // Dispatches the parent's creation messages so each test starts with a drained queue.
    Pump();
}

// Destroys the parent unless a test already did, pumping while the idle handler is still attached,
// then detaches it and resets the window manager.
void ControlTest::TearDown() {
    if (IsWindow(parent))
        DestroyWindow(parent);
    Pump();
    Wm().SetIdleHandler(nullptr);
    Wm().Reset();
    // A brush a test sets is deleted here and cleared so the next test starts without one.
    if (editBrush)
        DeleteObject(editBrush);
    editBrush = nullptr;
}

void ControlTest::Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// A tap is a down and an up at the same point, dispatched together by one pump.
void ControlTest::Tap(int x, int y) {
    Wm().InjectStylus(WM_LBUTTONDOWN, x, y);
    Wm().InjectStylus(WM_LBUTTONUP, x, y);
    Pump();
}

void ControlTest::Key(UINT vk, char16_t ch) {
    Wm().InjectKey(vk, true, ch);
    Wm().InjectKey(vk, false, 0);
    Pump();
}

// Lower-case letters send their upper-case key code (a, 97, becomes 65); the character goes with
// the key-down, the key-up carries 0, and all keys are pumped once at the end.
void ControlTest::Type(const std::u16string& text) {
    for (char16_t c : text) {
        // Letters and digits are their own keys; other characters come
        // without a key code of their own (their codes are those of the
        // arrows and editing keys).
        UINT vk = 0;
        if (c >= u'a' && c <= u'z')
            vk = c - 32;
        else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            vk = c;
        Wm().InjectKey(vk, true, c);
        Wm().InjectKey(vk, false, 0);
    }
    Pump();
}

// The id travels in the HMENU argument, where child windows carry their control id; pumping
// dispatches creation messages before the handle is returned.
HWND ControlTest::Child(LPCTSTR cls, DWORD style, int x, int y, int w, int h, int id,
                        LPCTSTR text) {
    HWND c = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    Pump();
    return c;
}

// Reads at most 2047 characters plus the terminator.
std::u16string ControlTest::TextOf(HWND hwnd) {
    char16_t buffer[2048];
    GetWindowText(hwnd, buffer, 2048);
    return buffer;
}

// Pending messages are dispatched first, so the composed screen reflects everything already
// injected.
std::vector<std::u16string> ControlTest::ScreenTexts() {
    Pump();
    std::vector<std::u16string> out;
    for (const auto& m : Wm().Compose()->TextMarks())
        out.push_back(m.text);
    return out;
}

// Matches substrings: "123" is found in a mark reading "Code 123456".
bool ControlTest::OnScreen(const std::u16string& text) {
    for (const auto& t : ScreenTexts())
        if (t.find(text) != std::u16string::npos)
            return true;
    return false;
}

// Each matching record adds 1, since the comparison converts to 0 or 1.
int ControlTest::Count(UINT message) const {
    int n = 0;
    for (const Heard& h : heard)
        n += h.message == message;
    return n;
}

// Keeps WM_COMMAND's whole wParam, so the notification code in the high word stays beside the id.
std::vector<UINT> ControlTest::Commands() const {
    std::vector<UINT> out;
    for (const Heard& h : heard)
        if (h.message == WM_COMMAND)
            out.push_back(static_cast<UINT>(h.wParam));
    return out;
}
