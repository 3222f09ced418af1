// Draws the toolkit's controls and the message box on every screen size the
// program supports and writes each screen as a PNG picture.
//
//   ui_gallery <output folder> [--sheets]
//
// --sheets also writes one picture per screen with all its pictures side by
// side (for looking them over at once).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "localization/Localizer.h"
#include "platform/backend/PngWriter.h"
#include "platform/controls/Controls.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DeviceContext.h"
#include "platform/gfx/Gdi.h"
#include "platform/system/Clock.h"
#include "platform/system/DeviceConfig.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/RegistryStore.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowManager.h"
#include "resources/ProgramResources.h"
#include "screens/access/MessageDialog.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/ComboControl.h"
#include "ui/CustomList.h"
#include "ui/FieldList.h"
#include "ui/IconPack.h"
#include "ui/IconSet.h"
#include "ui/ScrollBar.h"

namespace {

namespace fs = std::filesystem;

// Pixel size of one simulated device screen. Output names use it as width x height.
struct Screen {
    int width, height;
};
// Run visits these screens in this order, and each one gets its own set of pictures.
constexpr Screen kScreens[] = {{176, 220}, {240, 320}, {240, 400},
                               {320, 320}, {480, 640}, {640, 480}};

// FillList cycles through these fourteen names with i % 14, so a list with more rows repeats them.
const char16_t* kFolders[] = {u"Bank accounts",
                              u"Credit cards",
                              u"Passports and identity documents",
                              u"Web sites",
                              u"E-mail",
                              u"Insurance",
                              u"Cars",
                              u"Family",
                              u"Work",
                              u"Subscriptions",
                              u"Travel",
                              u"Health",
                              u"Software licences",
                              u"Notes"};

// Drives the modal loops of the message-box shots through the virtual clock: queued actions run
// first, then time jumps to the next timer, and only then does the loop quit.
class Idle : public platform::IdleHandler {
public:
    // A negative next means no timer is pending. Only one queued action runs per idle call.
    void OnIdle(int64_t next) override {
        if (!input.empty()) {
            // The action is moved out and popped before it runs, so it can queue further actions
            // without disturbing the deque.
            auto f = std::move(input.front());
            input.pop_front();
            f();
            return;
        }
        if (next >= 0) {
            // Moves the virtual clock straight to the next timer instead of waiting: with next
            // 1500 and now 1000, it advances by 500.
            platform::Clock::Advance(next - platform::Clock::NowMs());
            return;
        }
        // Nothing is queued and no timer is pending, so a quit message is posted to end the
        // running message loop.
        PostQuitMessage(0);
    }
    std::deque<std::function<void()>> input;
};

// Window procedure of the gallery screens. Answering WM_CTLCOLORSTATIC with the white stock brush
// gives static children the same white as the class background.
LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORSTATIC)
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class Gallery {
public:
    Gallery(std::string out, std::string device, bool sheets)
        : out_(std::move(out)), device_(std::move(device)), sheets_(sheets) {}

    // Sets up the device folder and localization files once, then for each screen shoots with art,
    // then without, and optionally writes a sheet. A failure is remembered but does not stop the
    // remaining screens.
    bool Run() {
        platform::SetDeviceFolder(device_);
        platform::RegistryStore::Instance().SetFile(device_ + "/registry");
        const std::string program = device_ + "/Program Files/Zafora";
        fs::create_directories(program);
        // skip_existing leaves files already in place instead of reporting an error.
        fs::copy(ZAFORA_LOC_DIR, program + "/loc",
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        fs::create_directories(out_);
        bool ok = true;
        for (const Screen& s : kScreens) {
            ok &= Shoot(s, true);
            ok &= Shoot(s, false);
            if (sheets_)
                ok &= WriteSheet(s);
            // Clearing shots_ keeps each screen's pictures separate, even when no sheet is
            // written.
            shots_.clear();
        }
        return ok;
    }

private:
    // Resets the global platform state so every shoot starts the same: window manager, virtual
    // clock, resources, data folder, localizer, screen size and DPI, profile and shared packs.
    void Prepare(const Screen& s, bool art) {
        auto& wm = platform::WindowManager::Instance();
        wm.Reset();
        platform::Clock::Reset();
        platform::Clock::UseVirtual(true);
        wm.SetIdleHandler(&idle_);
        RegisterZaforaResources();
        platform::RegisterControlClasses();
        const std::string data = device_ + "/Program Files/Zafora/data";
        // The data folder is emptied each time, so art copied for one shoot never reaches the
        // plain shoot that follows it.
        fs::remove_all(data);
        fs::create_directories(data);
        if (art)
            fs::copy(ZAFORA_DATA_DIR, data, fs::copy_options::recursive);
        // Uses the device-side form of the program folder that Run created under the device root.
        AppLocalizer().Configure(u"\\Program Files\\Zafora", nullptr);
        AppLocalizer().DiscoverLanguages();
        AppLocalizer().LoadStrings(Localizer::kEnglish);
        platform::DeviceConfig config;
        config.screenWidth = s.width;
        config.screenHeight = s.height;
        platform::SetCurrentDevice(config);
        wm.SetScreenSize(s.width, s.height);
        // The DPI is derived from the screen size set just before.
        platform::SetScreenDpi(platform::DpiForScreen(s.width, s.height));
        platform::CreateTopBar();
        // profile_ owns the profile, so the pointer given to SetAppProfile stays valid until the
        // next Prepare.
        profile_ = std::make_unique<DeviceProfile>(nullptr);
        SetAppProfile(profile_.get());
        // Clears the shared packs and font face left over from the previous screen.
        CustomList::ResetSharedPack();
        ScrollBar::ResetSharedPack();
        ResetAppFontFace();
        WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"GalleryScreen";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        // Registers the white "GalleryScreen" class that NewScreen creates its windows from.
        RegisterClass(&wc);
    }

    // Creates a visible popup that covers the work area. Activating it and pumping lets its
    // creation messages finish before controls are added.
    HWND NewScreen(const char16_t* title) {
        const RECT work = platform::WindowManager::Instance().WorkArea();
        HWND w = CreateWindowEx(0, u"GalleryScreen", title, WS_POPUP | WS_VISIBLE, work.left,
                                work.top, work.right - work.left, work.bottom - work.top, nullptr,
                                nullptr, nullptr, nullptr);
        SetActiveWindow(w);
        Pump();
        return w;
    }

    // Drains the queue without blocking, so pending paints are done before a picture is composed.
    static void Pump() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    // Writes <scene>.<w>x<h>.png, e.g. list.240x320.png, and keeps a 16-bit copy for the sheet. If
    // writing fails, it prints the error and keeps no copy.
    bool Save(const Screen& s, const std::string& scene) {
        Pump();
        const std::string path = out_ + "/" + scene + "." + std::to_string(s.width) + "x" +
                                 std::to_string(s.height) + ".png";
        std::string error;
        platform::Bitmap* screen = platform::WindowManager::Instance().Compose();
        if (!platform::WritePng(*screen, path, &error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            return false;
        }
        // The copy is filled with raw pixel values, so the sheet gets them without any colour
        // conversion.
        auto copy = platform::Bitmap::Create(screen->Width(), screen->Height(), 16);
        for (int y = 0; y < screen->Height(); ++y)
            for (int x = 0; x < screen->Width(); ++x)
                copy->SetRawPixel(x, y, screen->RawPixel(x, y));
        shots_.push_back(std::move(copy));
        return true;
    }

    // All pictures of one screen side by side, 8 pixels apart.
    bool WriteSheet(const Screen& s) {
        // Each picture adds its width plus an 8-pixel gap: three 240-wide pictures give 744,
        // trailing gap included. The height is that of the tallest picture.
        int width = 0, height = 0;
        for (const auto& b : shots_) {
            width += b->Width() + 8;
            height = std::max(height, b->Height());
        }
        if (shots_.empty())
            return true;
        auto sheet = platform::Bitmap::Create(width, height, 16);
        // The grey fill shows in the gaps and below any shorter picture.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                sheet->SetPixel(x, y, RGB(96, 96, 96));
        int left = 0;
        for (const auto& b : shots_) {
            for (int y = 0; y < b->Height(); ++y)
                for (int x = 0; x < b->Width(); ++x)
                    sheet->SetRawPixel(left + x, y, b->RawPixel(x, y));
            left += b->Width() + 8;
        }
        shots_.clear();
        std::string error;
        // Unlike Save, a failure here returns false without printing the error text.
        return platform::WritePng(
            *sheet,
            out_ + "/sheet." + std::to_string(s.width) + "x" + std::to_string(s.height) + ".png",
            &error);
    }

    void FillList(CustomList& list, int count) {
        list.SetCount(count);
        for (int i = 0; i < count; ++i) {
            list.SetItemText(i, kFolders[i % 14]);
            // Icons cycle through the set: with 5 icons, row 7 gets icon 2. Without a set, or with
            // an empty one, every row gets -1.
            list.SetItemIcon(i, icons_ && icons_->Count() ? i % icons_->Count() : -1);
        }
        list.UpdateLayout();
    }

    // One pass per screen and art choice. The plain pass writes only the two list pictures,
    // prefixed "plain_". The art pass adds fields, combo_scrollbar and two message boxes.
    bool Shoot(const Screen& s, bool art) {
        bool ok = true;
        Prepare(s, art);
        const std::string variant = art ? "" : "plain_";
        const DeviceProfile& p = *profile_;
        char16_t path[DeviceProfile::kMaxPath];
        IconPack folders;
        // A scale of 1 selects the low-resolution folder pack; any other scale selects the high
        // one.
        p.ResourcePath(p.Scale(1) == 1 ? u"folder.low.pak" : u"folder.hgh.pak", path, false, false);
        folders.Open(path);
        PackIconSet icons(&folders);
        // icons_ points at a local of this call and is used only by FillList during this call.
        icons_ = &icons;
        {
            HWND screen = NewScreen(u"Folders");
            RECT r;
            GetClientRect(screen, &r);
            CustomList list;
            list.SetIconSet(&icons);
            list.SetMargins(p.Scale(4), p.Scale(10));
            list.Create(screen, u"", 0, 0, r.right, r.bottom, WS_CHILD | WS_VISIBLE, 0, 100);
            FillList(list, 14);
            list.SetSelection(2);
            list.Repaint();
            ok &= Save(s, variant + "list");
            // A row further down than the first selection, written as the list_scrolled picture.
            list.SetSelection(9);
            list.Repaint();
            ok &= Save(s, variant + "list_scrolled");
            DestroyWindow(screen);
        }
        if (!art)
            return ok;
        {
            HWND screen = NewScreen(u"Credit card");
            RECT r;
            GetClientRect(screen, &r);
            FieldList fields;
            fields.Create(screen, u"", 0, 0, r.right, r.bottom, WS_CHILD | WS_VISIBLE, 0, 101);
            // Rows with long text, a value with a CR LF line break, and a null value.
            const char16_t* rows[][2] = {{u"Card holder", u"Anna Maria Example"},
                                         {u"Number", u"4000 1234 5678 9010"},
                                         {u"Valid until", u"12/29"},
                                         {u"PIN", u"1234"},
                                         {u"Bank", u"Example Savings Bank of the Northern Region"},
                                         {u"Phone", u"+1 555 0100"},
                                         {u"Note", u"Call the bank first\r\nthen block the card"},
                                         {u"Empty field", nullptr}};
            // The count must match the eight entries of rows.
            fields.SetCount(8);
            for (int i = 0; i < 8; ++i)
                fields.SetItemTexts(i, rows[i][0], rows[i][1]);
            fields.UpdateLayout();
            fields.SetSelection(1);
            fields.Repaint();
            ok &= Save(s, "fields");
            DestroyWindow(screen);
        }
        {
            HWND screen = NewScreen(u"Settings");
            RECT r;
            GetClientRect(screen, &r);
            HFONT font = CreateAppFont(kFontRoleTitle, false, false);
            // Two combos are stacked with margin m, and the scroll bar fills the space below them.
            // At scale 1, the second combo sits at y 46 and the bar at y 84, with height bottom
            // minus 100.
            const int h = p.Scale(30), m = p.Scale(8);
            ComboControl lock, language;
            lock.SetFont(font, false);
            language.SetFont(font, false);
            lock.Create(screen, u"", m, m, r.right - 2 * m, h, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                        0, 1000);
            language.Create(screen, u"", m, 2 * m + h, r.right - 2 * m, h,
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 1001);
            for (const char16_t* t : {u"Off", u"30 seconds", u"1 minute", u"5 minutes"})
                lock.AddEntry(t);
            lock.SetSelection(2);
            language.AddEntry(u"English");
            language.SetSelection(0);
            lock.Focus();
            ScrollBar bar;
            bar.Create(screen, r.right - m - bar.BarWidth(), 3 * m + 2 * h,
                       r.bottom - 4 * m - 2 * h, WS_CHILD);
            bar.SetScrollState(1000, 250, 300);
            Pump();
            ok &= Save(s, "combo_scrollbar");
            DestroyWindow(screen);
            // The font is deleted only after the window holding the combos is gone.
            DeleteObject(font);
        }
        {
            HWND screen = NewScreen(u"Zafora");
            // Queues a save, then a soft-key press, before ShowMessageText starts its modal loop.
            // Idle runs the save while the box is on screen, and the key press then closes it.
            auto shot = [&](const std::string& scene, const char16_t* text, const char16_t* caption,
                            int flags) {
                // ok and s are taken by reference; scene is copied into the queued action.
                idle_.input.push_back([&, scene] { ok &= Save(s, scene); });
                idle_.input.push_back([] {
                    platform::WindowManager::Instance().InjectKey(VK_TSOFT1, true, 0);
                    platform::WindowManager::Instance().InjectKey(VK_TSOFT1, false, 0);
                });
                ShowMessageText(screen, text, caption, flags);
            };
            shot("message_question", u"Delete the folder \"Credit cards\" and the 4 cards in it?",
                 u"Delete folder", kMessageQuestion | kMessageDoneCancel);
            std::u16string longText;
            // The text is repeated six times so it is far longer than the box. The box has no
            // caption.
            for (int i = 0; i < 6; ++i)
                longText +=
                    u"The password you entered does not open the safe. Check the keyboard layout "
                    u"and Caps Lock. ";
            shot("message_long", longText.c_str(), nullptr, kMessageError);
            DestroyWindow(screen);
        }
        return ok;
    }

    std::string out_;
    std::string device_;
    bool sheets_;
    Idle idle_;
    std::unique_ptr<DeviceProfile> profile_;
    IconSet* icons_ = nullptr;
    std::vector<std::unique_ptr<platform::Bitmap>> shots_;
};

}  // namespace

int main(int argc, char** argv) {
    // Only the exact form <output folder> --sheets enables sheets; any other argument count prints
    // the usage and exits with 2.
    const bool sheets = argc == 3 && std::string(argv[2]) == "--sheets";
    if (argc != 2 && !sheets) {
        std::fprintf(stderr, "usage: ui_gallery <output folder> [--sheets]\n");
        return 2;
    }
    char pattern[] = "/tmp/zafora-gallery-XXXXXX";
    // A fresh temporary folder serves as the device root, and it is removed after the run.
    if (!mkdtemp(pattern))
        return 1;
    Gallery gallery(argv[1], pattern, sheets);
    const bool ok = gallery.Run();
    // Detaches the idle handler and the registry file from this run before the device folder is
    // deleted.
    platform::WindowManager::Instance().SetIdleHandler(nullptr);
    platform::RegistryStore::Instance().SetFile("");
    fs::remove_all(pattern);
    return ok ? 0 : 1;
}
