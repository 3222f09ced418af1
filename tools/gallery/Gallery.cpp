// Writes screenshots of the platform's controls, each scene on a 240 x 320
// and a 480 x 640 screen, as PNG files into the folder given (docs/gallery).
#include <cstdio>
#include <deque>
#include <functional>
#include <string>

#include "platform/backend/PngWriter.h"
#include "platform/controls/ControlLook.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DatePicker.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/PopupMenu.h"
#include "platform/controls/Shell.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DeviceContext.h"
#include "platform/gfx/Gdi.h"
#include "platform/resources/Resources.h"
#include "platform/system/Clock.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowManager.h"
#include "resources/ProgramResources.h"

using platform::WindowManager;

namespace {

// Output folder, the "WxH" suffix of the run in progress, and the number of shots that failed to
// write; a nonzero count makes main return 1.
std::string g_folder;
std::string g_size;
int g_failures = 0;

// Hands queued steps to the nested loops of menus and message boxes.
class Steps : public platform::IdleHandler {
public:
    // Runs one queued step per idle call. With none left, it moves the virtual clock forward to
    // the next due time when one is given, and otherwise posts a quit message with code 1.
    void OnIdle(int64_t next) override {
        if (!queue.empty()) {
            auto step = std::move(queue.front());
            queue.pop_front();
            step();
        } else if (next >= 0) {
            platform::Clock::Advance(next - platform::Clock::NowMs());
        } else {
            PostQuitMessage(1);
        }
    }
    std::deque<std::function<void()>> queue;
};

Steps g_steps;

void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void Shot(const std::string& name) {
    // Dispatches pending messages first, so the screen is painted before it is composed.
    Pump();
    // For example, the edit scene on the small screen is written as edit-240x320.png in the
    // folder.
    const std::string path = g_folder + "/" + name + "-" + g_size + ".png";
    std::string error;
    if (!platform::WritePng(*WindowManager::Instance().Compose(), path, &error)) {
        std::fprintf(stderr, "control_gallery: %s: %s\n", path.c_str(), error.c_str());
        ++g_failures;
    } else {
        std::printf("%s\n", path.c_str());
    }
}

LRESULT ScreenProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(hwnd, &r);
            // Paints the background with the window colour; static labels draw transparently over
            // the same brush.
            FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_WINDOW));
            return 1;
        }
        case WM_CTLCOLORSTATIC:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Converts a layout length through the control look's scaling, which follows the DPI set in Run.
int S(int length) {
    return platform::look::Scale(length);
}

HWND Screen(const char16_t* title) {
    // Created at 100 x 100; SHInitDialog then sizes it to the full screen, so callers read the
    // client size only after this returns.
    HWND w = CreateWindowEx(0, u"GalleryScreen", title, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                            nullptr, nullptr, nullptr, nullptr);
    SHINITDLGINFO init;
    init.dwMask = SHIDIM_FLAGS;
    init.hDlg = w;
    init.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
    SHInitDialog(&init);
    return w;
}

HWND Bar(HWND screen, UINT id, const char16_t* left, const char16_t* right,
         bool leftEnabled = true) {
    SHMENUBARINFO info;
    info.hwndParent = screen;
    info.nToolBarId = id;
    info.hInstRes = GetModuleHandle(nullptr);
    // Returns null if the bar cannot be created for this id.
    if (!SHCreateMenuBar(&info))
        return nullptr;
    const char16_t* texts[2] = {left, right};
    // Labels at most the first two buttons, stopping at the first null text; a disabled left
    // button is marked indeterminate.
    for (int i = 0; i < 2 && texts[i]; ++i) {
        TBBUTTON button;
        // Buttons are fetched by index but updated by command id, hence both calls.
        if (!SendMessage(info.hwndMB, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)))
            continue;
        TBBUTTONINFO b;
        char16_t buffer[64] = {};
        // Copies at most 63 units into the zeroed buffer, so the text is always terminated.
        std::u16string(texts[i]).copy(buffer, 63);
        b.dwMask = TBIF_TEXT | TBIF_STATE;
        b.pszText = buffer;
        b.fsState = (i == 0 && !leftEnabled) ? TBSTATE_INDETERMINATE : TBSTATE_ENABLED;
        SendMessage(info.hwndMB, TB_SETBUTTONINFO, button.idCommand, reinterpret_cast<LPARAM>(&b));
    }
    return info.hwndMB;
}

HWND Child(HWND parent, const char16_t* cls, DWORD style, int x, int y, int w, int h,
           const char16_t* text = u"") {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                          nullptr, nullptr);
}

void EditScene() {
    HWND s = Screen(u"Edit card");
    RECT c;
    GetClientRect(s, &c);
    // Each y += inside the calls moves down before a control is placed: a 16-high label, the field
    // 18 below it, then 8 pixels after the field.
    const int w = c.right - S(16), x = S(8), line = S(22);
    int y = S(8);
    Child(s, u"Static", 0, x, y, w, S(16), u"Name");
    HWND name =
        Child(s, u"Edit", WS_BORDER | ES_AUTOHSCROLL, x, y += S(18), w, line, u"Passport info");
    Child(s, u"Static", 0, x, y += line + S(8), w, S(16), u"Password");
    HWND password = Child(s, u"Edit", WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, x, y += S(18), w,
                          line, u"correct horse");
    Child(s, u"Static", 0, x, y += line + S(8), w, S(16), u"Note");
    Child(s, u"Edit", WS_BORDER | ES_MULTILINE, x, y += S(18), w, S(70),
          u"Renew before the trip in spring.\r\nKeep a copy in the safe at home; the embassy needs "
          u"two photos.");
    SendMessage(password, EM_SETPASSWORDCHAR, u'\u2022', 0);
    Bar(s, 1151, u"Done", u"Cancel");
    SetFocus(name);
    // Selects the first 8 characters of the name text.
    SendMessage(name, EM_SETSEL, 0, 8);
    Shot("edit");
    DestroyWindow(s);
}

void DateScene() {
    HWND s = Screen(u"Expiry date");
    RECT c;
    GetClientRect(s, &c);
    const int w = c.right - S(16), x = S(8);
    Child(s, u"Static", 0, x, S(8), w, S(16), u"Expiry date");
    HWND picker = Child(s, u"SysDateTimePick32", WS_BORDER, x, S(28), S(140), S(24));
    SYSTEMTIME date;
    date.wYear = 2026;
    date.wMonth = 12;
    date.wDay = 12;
    SendMessage(picker, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(u"dd MMM yyyy"));
    // GDT_VALID marks the date as set, shown in the custom format set just before.
    SendMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
    Child(s, u"Static", SS_CENTER, x, S(70), w, S(60),
          u"Left and Right choose the day, month or year; Up and Down change it.");
    Bar(s, 1152, u"Save", u"Menu", false);
    SetFocus(picker);
    Shot("datepicker");
    DestroyWindow(s);
}

void MenuScene() {
    HWND s = Screen(u"Cards");
    RECT c;
    GetClientRect(s, &c);
    Child(s, u"Static", 0, S(8), S(8), c.right - S(16), S(40),
          u"Tap and hold a card for its menu.");
    Bar(s, 1152, u"New", u"Menu");
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, u"Edit field");
    AppendMenu(menu, MF_STRING, 2, u"Rename");
    AppendMenu(menu, MF_STRING | MF_GRAYED, 3, u"Delete");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 4, u"Personal");
    AppendMenu(sub, MF_STRING, 5, u"Work");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<uintptr_t>(sub), u"Move to");
    Pump();
    auto& wm = WindowManager::Instance();
    // Steps are queued before TrackPopupMenuEx because it runs its own loop and returns only when
    // the menu closes, with the idle handler feeding them in; this first step moves down the menu
    // and opens the submenu with Right.
    g_steps.queue.push_back([&wm] {
        for (UINT vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN})
            wm.InjectKey(vk, true, 0);
    });
    // Shoots with the menu open; EndMenu then closes it so TrackPopupMenuEx returns.
    g_steps.queue.push_back([] {
        Shot("menu");
        EndMenu();
    });
    TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_CENTERALIGN | TPM_VCENTERALIGN, wm.ScreenWidth() / 2,
                     wm.ScreenHeight() / 2, s, nullptr);
    DestroyMenu(menu);
    DestroyWindow(s);
}

void MessageScene() {
    HWND s = Screen(u"Zafora");
    Bar(s, 1151, u"Done", u"Cancel");
    Pump();
    auto& wm = WindowManager::Instance();
    // The shot is taken while the message box's loop runs; Return then dismisses it so MessageBox
    // returns.
    g_steps.queue.push_back([&wm] {
        Shot("messagebox");
        wm.InjectKey(VK_RETURN, true, 0);
    });
    MessageBox(s, u"Cannot load localized strings! Please reinstall application", u"Error",
               MB_ICONERROR);
    DestroyWindow(s);
}

void Run(int width, int height, int dpi) {
    auto& wm = WindowManager::Instance();
    // Each run starts from a fresh window manager and clock; the virtual clock lets the idle
    // handler jump over waits instead of sleeping.
    wm.Reset();
    platform::Clock::Reset();
    platform::Clock::UseVirtual(true);
    // DPI and screen size are set before any window exists, so the top bar, controls and scenes
    // are laid out for this screen.
    platform::SetScreenDpi(dpi);
    wm.SetScreenSize(width, height);
    wm.SetIdleHandler(&g_steps);
    platform::CreateTopBar();
    platform::RegisterControlClasses();
    WNDCLASS wc;
    wc.lpfnWndProc = ScreenProc;
    wc.lpszClassName = u"GalleryScreen";
    RegisterClass(&wc);
    // Set before the scenes, since Shot builds file names from it.
    g_size = std::to_string(width) + "x" + std::to_string(height);
    EditScene();
    DateScene();
    MenuScene();
    MessageScene();
    // Detaches g_steps once the scenes are done.
    wm.SetIdleHandler(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults to docs/gallery when no folder is given.
    g_folder = argc > 1 ? argv[1] : "docs/gallery";
    RegisterZaforaResources();
    Run(240, 320, 96);
    // The same scenes at twice the size and DPI.
    Run(480, 640, 192);
    return g_failures == 0 ? 0 : 1;
}
