#include "shell/ZaforaMain.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "localization/LanguageDialog.h"
#include "localization/Localizer.h"
#include "model/SafeDatabase.h"
#include "platform/controls/Controls.h"
#include "platform/controls/MessageBox.h"
#include "platform/system/Clock.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/ProgramLock.h"
#include "platform/system/StringApi.h"
#include "platform/system/SystemApi.h"
#include "platform/window/Dialog.h"
#include "platform/window/WindowApi.h"
#include "resources/ProgramResources.h"
#include "screens/cards/CopiedValue.h"
#include "screens/cards/EmptyFolderScreen.h"
#include "screens/folders/FolderListWindow.h"
#include "screens/shared/SharedObjects.h"
#include "shell/ActivityWatch.h"
#include "shell/CleanupResources.h"
#include "shell/DeviceProfile.h"
#include "shell/SettingsStore.h"
#include "ui/AppProfile.h"
#include "ui/CustomList.h"
#include "ui/ScrollBar.h"

namespace {

constexpr char16_t kMainClass[] = u"Zafora";

bool IsInit(std::u16string_view command) {
    if (command.size() != 4)
        return false;
    const char16_t* word = u"init";
    for (size_t i = 0; i < 4; ++i) {
        char16_t c = command[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != word[i])
            return false;
    }
    return true;
}

void BringForward(HWND running) {
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(running) | 1));
}

// The device's UTC seconds, so that record times follow the device's clock
// and not the host's.
int64_t DeviceNow() {
    const int64_t ms = platform::DeviceUtcMillis();
    return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

// The open safe; the screens borrow it through Shared().safe.
std::unique_ptr<SafeDatabase> programSafe;

void ReleaseShared() {
    // The toolkit's shared pictures go while the graphics objects still exist.
    CustomList::ResetSharedPack();
    ScrollBar::ResetSharedPack();
    Shared() = SharedObjects{};
    programSafe.reset();
}

}  // namespace

int ZaforaMain(HINSTANCE instance, LPCTSTR commandLine) {
    const std::u16string_view command = commandLine ? commandLine : u"";
    RegisterZaforaResources();
    platform::RegisterControlClasses();

    static std::unique_ptr<DeviceProfile> profile;
    profile.reset(new (std::nothrow) DeviceProfile(instance));
    if (!profile)
        return 7;
    SetAppProfile(profile.get());
    if (IsInit(command))
        return 0;

    // One program per device folder, locked or not, even when the running
    // copy's socket cannot be found; held until the process ends, and taken
    // before anything in the device folder is touched. "Destroy" only asks
    // the running copy to end.
    if (std::string error; command != u"Destroy" &&
                           !platform::ProgramLock::Acquire(platform::DeviceFolder(), &error)) {
        std::fprintf(stderr, "zafora: %s\n", error.c_str());
        if (HWND running = FindWindow(kMainClass, nullptr))
            BringForward(running);
        return 1;
    }

    std::unique_ptr<SettingsStore> settings(new (std::nothrow) SettingsStore);
    if (!settings)
        return 1;
    settings->Open(HKEY_LOCAL_MACHINE, kSettingsKeyPath);
    CleanupResources(*profile, *settings);

    std::unique_ptr<FolderListWindow> mainWindow(new (std::nothrow) FolderListWindow);
    if (!mainWindow)
        return 1;
    if (command == u"Destroy") {
        if (HWND running = FindWindow(kMainClass, nullptr)) {
            BringForward(running);
            SendMessage(running, WM_CLOSE, 0, 0);
        }
        mainWindow.reset();
        ReleaseShared();
        return 0;
    }
    if (HWND running = FindWindow(kMainClass, nullptr)) {
        BringForward(running);
        mainWindow.reset();
        ReleaseShared();
        return 1;
    }

    RegisterCardScreens();
    programSafe = std::make_unique<SafeDatabase>();
    Shared().safe = programSafe.get();
    Shared().safe->SetModuleSource([] { return AppLocalizer().ResourceModule(); });
    Shared().safe->SetClock(&DeviceNow);
    // A safe of the earlier format is upgraded at its first unlock.
    Shared().safe->SetUpgradeAtUnlock(true);
    Shared().safe->SetReplicaFileAtUnlock(true);
    // Stamps of changes follow the device clock too (UTC milliseconds).
    Shared().safe->Stamps().SetSource([] {
        const int64_t ms = platform::DeviceUtcMillis();
        return ms > 0 ? static_cast<uint64_t>(ms) : uint64_t{0};
    });

    // Texts first: at the very first start this asks for the language.
    char16_t installFolder[DeviceProfile::kMaxPath] = {};
    ProgramFolder(installFolder);
    AppLocalizer().Configure(installFolder, settings.get());
    InstallLanguageChooser();
    if (!AppLocalizer().Initialise(nullptr, true))
        MessageBox(nullptr, u"Cannot load localized strings! Please reinstall application",
                   u"Error", MB_ICONERROR);

    static std::unique_ptr<ActivityWatch> watch;
    watch = std::make_unique<ActivityWatch>(settings.get());
    SetAppActivityWatch(watch.get());
    if (!watch->LoadLockIndex())
        watch->SetLockIndex(ActivityWatch::kDefaultLockIndex);

    int exitCode = 2;
    if (!mainWindow->CreateMain(watch.get(), &exitCode)) {
        mainWindow.reset();
        watch->Stop();
        SetAppActivityWatch(nullptr);
        ReleaseShared();
        settings->Close();
        return exitCode;
    }

    MSG msg{};
    HWND main = mainWindow->Handle();
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (!main || !IsDialogMessage(main, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    // Teardown: first the copied value, while the desktop can still be told.
    cards::ForgetCopiedValue();
    mainWindow.reset();
    SetAppActivityWatch(nullptr);
    settings->Close();
    settings.reset();
    ReleaseShared();
    return 0;
}
