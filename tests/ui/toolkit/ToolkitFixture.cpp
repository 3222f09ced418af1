/*
 * Gives each test a fresh device: a temporary device folder with its own registry file, a virtual
 * clock, and an idle handler that feeds input queued with Later. It registers the program's
 * resources and control classes, then sets up a screen through UseScreen. UseScreen refills the
 * data folder, rebuilds the profile and creates a parent window whose procedure records control
 * notifications in the static `heard`. The helpers inject input and pump the message queue, or
 * read back `heard` and the composed screen. The destructor tears all of this down and deletes the
 * folder.
 */
#include "ToolkitFixture.h"

#include <cstdlib>
#include <filesystem>

#include "localization/Localizer.h"
#include "platform/controls/Controls.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DeviceContext.h"
#include "platform/gfx/Gdi.h"
#include "platform/system/Clock.h"
#include "platform/system/DeviceConfig.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/RegistryStore.h"
#include "resources/ProgramResources.h"
#include "shell/ActivityWatch.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/CustomList.h"
#include "ui/ScrollBar.h"

// Static, so that ParentProc, a free function, can reach them. The constructor resets both for
// every test.
std::vector<Heard> ToolkitTest::heard;
COLORREF ToolkitTest::parentBackground = RGB(255, 255, 255);

namespace {

// Records each listed notification with its parameters and answers 0 without default handling.
// Every other message goes to DefWindowProc.
LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
        case WM_VSCROLL:
        case WM_LBUTTONDOWN:
        case MSG_LIST_TAPPED:
        case MSG_LIST_EDIT:
        case MSG_LIST_ENTER:
        case MSG_LIST_EDITOR_ARROW:
        case WM_NOTIFY:
        case MSG_ORIENTATION_CHANGED:
            ToolkitTest::heard.push_back({message, wParam, lParam});
            return 0;
        case MSG_LIST_BACKGROUND: {
            ToolkitTest::heard.push_back({message, wParam, lParam});
            // wParam carries a ListBackground pointer. Its rect is filled with parentBackground
            // using a brush made and deleted on each call.
            auto* record = reinterpret_cast<ListBackground*>(wParam);
            HBRUSH brush = CreateSolidBrush(ToolkitTest::parentBackground);
            FillRect(record->dc, &record->rect, brush);
            DeleteObject(brush);
            return 0;
        }
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// Each idle hands out exactly one queued input and returns, so the program handles it before the
// next input. With no input left, the virtual clock jumps to the next timer, for example 250 ms
// when now is 1000 and the timer is due at 1250. With neither input nor timer, it posts a quit
// with code 99 so the wait ends.
void FixtureDevice::OnIdle(int64_t nextTimerMs) {
    if (!input.empty()) {
        auto next = std::move(input.front());
        input.pop_front();
        next();
        return;
    }
    if (nextTimerMs >= 0) {
        platform::Clock::Advance(nextTimerMs - platform::Clock::NowMs());
        return;
    }
    PostQuitMessage(99);
}

ToolkitTest::ToolkitTest() {
    // mkdtemp replaces the X's with a unique name. If it fails, the whole process aborts.
    char pattern[] = "/tmp/zafora-ui-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    folder = pattern;
    platform::SetDeviceFolder(folder);
    platform::RegistryStore::Instance().SetFile(folder + "/registry");
    // The window manager and the clock are shared singletons, so they are reset before this test
    // installs its idle handler.
    Wm().Reset();
    platform::Clock::Reset();
    platform::Clock::UseVirtual(true);
    Wm().SetIdleHandler(&device);
    RegisterZaforaResources();
    platform::RegisterControlClasses();
    contentVisible = true;
    heard.clear();
    parentBackground = RGB(255, 255, 255);
    ResetAppFontFace();
    UseScreen(240, 320);
}

void ToolkitTest::UseScreen(int width, int height, bool withArt) {
    // The old parent is destroyed and the queue pumped before the folder and screen change, so its
    // last messages run on the old setup.
    if (parent && IsWindow(parent))
        DestroyWindow(parent);
    parent = nullptr;
    Pump();
    const std::string data = folder + "/Program Files/Zafora/data";
    // The data folder is emptied every time. With withArt false it stays empty, which is why the
    // plain scroll bar finds no shared pack.
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    if (withArt)
        std::filesystem::copy(ZAFORA_DATA_DIR, data, std::filesystem::copy_options::recursive);
    const std::string loc = folder + "/Program Files/Zafora/loc";
    // The language files are copied only once per folder, because they do not depend on the
    // screen.
    if (!std::filesystem::exists(loc)) {
        std::filesystem::create_directories(loc);
        std::filesystem::copy(ZAFORA_LOC_DIR, loc, std::filesystem::copy_options::recursive);
    }
    AppLocalizer().Configure(u"\\Program Files\\Zafora", nullptr);
    AppLocalizer().DiscoverLanguages();
    AppLocalizer().LoadStrings(Localizer::kEnglish);
    platform::DeviceConfig config;
    config.screenWidth = width;
    config.screenHeight = height;
    platform::SetCurrentDevice(config);
    Wm().SetScreenSize(width, height);
    const int shorter = width < height ? width : height;
    // DPI follows the shorter side: 240 × 320 gives 96, a shorter side of at least 320 gives 128,
    // and 480 × 640 gives 192.
    platform::SetScreenDpi(shorter >= 480 ? 192 : (shorter >= 320 ? 128 : 96));
    // The profile is built after the device size and DPI are set, and the shared packs are
    // dropped. The next control then loads them for the new screen and art.
    profile = std::make_unique<DeviceProfile>(nullptr);
    SetAppProfile(profile.get());
    CustomList::ResetSharedPack();
    ScrollBar::ResetSharedPack();
    WNDCLASS wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"ToolkitParent";
    WNDCLASS existing;
    // The class stays registered across tests in the process, so it is registered only the first
    // time.
    if (!GetClassInfo(nullptr, wc.lpszClassName, &existing))
        RegisterClass(&wc);
    // The parent is a visible popup covering the whole screen.
    parent = CreateWindowEx(0, u"ToolkitParent", u"Test", WS_POPUP | WS_VISIBLE, 0, 0, width,
                            height, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    SetActiveWindow(parent);
    Pump();
}

// Undoes the constructor, deleting the device folder only after every window, pack and setting
// that uses it is gone.
ToolkitTest::~ToolkitTest() {
    if (parent && IsWindow(parent))
        DestroyWindow(parent);
    Pump();
    CustomList::ResetSharedPack();
    ScrollBar::ResetSharedPack();
    SetAppProfile(nullptr);
    Wm().SetIdleHandler(nullptr);
    Wm().Reset();
    contentVisible = true;
    platform::RegistryStore::Instance().SetFile("");
    platform::SetCurrentDevice(platform::DeviceConfig{});
    std::filesystem::remove_all(folder);
}

void ToolkitTest::Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void ToolkitTest::Press(UINT message, int x, int y) {
    Wm().InjectStylus(message, x, y);
    Pump();
}

// Down and up are both queued before one pump, so the tap is handled as a whole.
void ToolkitTest::Tap(int x, int y) {
    Wm().InjectStylus(WM_LBUTTONDOWN, x, y);
    Wm().InjectStylus(WM_LBUTTONUP, x, y);
    Pump();
}

void ToolkitTest::Key(UINT vk, char16_t ch) {
    Wm().InjectKey(vk, true, ch);
    Wm().InjectKey(vk, false, 0);
    Pump();
}

// Counts over everything heard since the constructor, or since a test cleared `heard`.
int ToolkitTest::Count(UINT message) const {
    int n = 0;
    for (const Heard& h : heard)
        n += h.message == message;
    return n;
}

std::vector<Heard> ToolkitTest::Of(UINT message) const {
    std::vector<Heard> out;
    for (const Heard& h : heard)
        if (h.message == message)
            out.push_back(h);
    return out;
}

// Pumps first so pending painting reaches the composed screen, then returns the texts marked on
// it.
std::vector<std::u16string> ToolkitTest::ScreenTexts() {
    Pump();
    std::vector<std::u16string> out;
    for (const auto& m : Wm().Compose()->TextMarks())
        out.push_back(m.text);
    return out;
}

bool ToolkitTest::OnScreen(const std::u16string& text) {
    for (const auto& t : ScreenTexts())
        if (t.find(text) != std::u16string::npos)
            return true;
    return false;
}

// Like ScreenTexts, pumps first, then reads the pixel from the composed screen.
COLORREF ToolkitTest::ScreenPixel(int x, int y) {
    Pump();
    return Wm().Compose()->GetPixel(x, y);
}
