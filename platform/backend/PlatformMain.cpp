/*
 * Sets up the emulated device for one run and hands control to the program's main function.
 * RunPlatformMain works in a fixed order: core dumps off, settings from the environment, time
 * zone, clock and random seed, the script parsed, then the device folder, storage card and
 * registry. The screen and controls come next, and only then is the backend chosen and installed
 * as the window manager's idle handler. Bad settings return kExitBadSettings and script errors
 * return kExitScriptFailed before the program starts. After the program returns, the clipboard
 * bridge, idle handler and current backend are cleared, and the program's code is passed back.
 */
#include "platform/backend/PlatformMain.h"

#include <unistd.h>
#include <climits>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/backend/HeadlessBackend.h"
#include "platform/backend/SdlBackend.h"
#include "platform/controls/Controls.h"
#include "platform/controls/SdlClipboard.h"
#include "platform/gfx/DeviceContext.h"
#include "platform/gfx/FontLibrary.h"
#include "platform/resources/Resources.h"
#include "platform/system/Clock.h"
#include "platform/system/DeviceConfig.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/ProcessGuard.h"
#include "platform/system/Registry.h"
#include "platform/system/RegistryStore.h"
#include "platform/system/SystemApi.h"
#include "platform/system/TimeZone.h"
#include "platform/window/InstanceLink.h"
#include "platform/window/Shell.h"

namespace platform {

namespace {

// Set only through SetCurrentBackend; while appMain runs it points at the backend owned by
// RunPlatformMain's unique_ptr, and it is reset to null before that object is destroyed.
Backend* g_backend = nullptr;

// A key that cannot be created is skipped without an error; the handle is closed after the write.
void WriteSetting(HKEY root, LPCTSTR key, LPCTSTR name, DWORD type, const void* data, DWORD size) {
    HKEY k = nullptr;
    if (RegCreateKeyEx(root, key, 0, nullptr, 0, 0, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueEx(k, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(k);
}

// The values the device's shell and installer keep, from the settings.
void SeedRegistry(const DeviceConfig& config, const ProgramInfo& info) {
    const DWORD keyboard = config.hasKeyboard ? 1 : 0;
    WriteSetting(HKEY_CURRENT_USER, u"Software\\Microsoft\\Shell", u"HasKeyboard", REG_DWORD,
                 &keyboard, sizeof keyboard);
    const std::u16string font = FromUtf8(config.systemFont);
    // A REG_SZ size is in bytes and counts the terminating null: a 6-character name gives (6 + 1)
    // * 2 = 14 bytes of UTF-16.
    WriteSetting(HKEY_LOCAL_MACHINE, u"System\\GDI\\SysFnt", u"Nm", REG_SZ, font.c_str(),
                 static_cast<DWORD>((font.size() + 1) * 2));
    // Written only when the program names an install key.
    if (info.installKey) {
        const std::u16string folder = ProgramFolderDevicePath();
        WriteSetting(HKEY_LOCAL_MACHINE, info.installKey, info.installValue, REG_SZ, folder.c_str(),
                     static_cast<DWORD>((folder.size() + 1) * 2));
    }
}

}  // namespace

Backend* CurrentBackend() {
    return g_backend;
}
void SetCurrentBackend(Backend* backend) {
    g_backend = backend;
}

int RunPlatformMain(int argc, char** argv, AppMain appMain, const ProgramInfo& info) {
    std::string error;
    // Before anything secret is in memory.
    if (!ForbidCoreDumps(&error))
        std::fprintf(stderr, "zafora: %s\n", error.c_str());
    DeviceConfig config;
    if (!DeviceConfig::FromEnvironment(&config, &error)) {
        std::fprintf(stderr, "zafora: %s\n", error.c_str());
        return kExitBadSettings;
    }
    // Before any thread runs: the zone is the process's TZ from now on.
    if (!SetDeviceTimeZone(config.timeZone, &error)) {
        std::fprintf(stderr, "zafora: ZAFORA_TIMEZONE is %s\n", error.c_str());
        return kExitBadSettings;
    }
    SetCurrentDevice(config);
    const bool headless = config.backend == DeviceConfig::Backend::Headless;
    // The headless backend runs on the virtual clock, which its Wait steps advance; the desktop
    // backend uses real time.
    Clock::UseVirtual(headless);
    if (config.hasStartTime)
        Clock::SetLocalStart(config.startTime);
    // An explicit seed always wins. Otherwise headless runs use 1, so repeated script runs draw
    // the same numbers, and desktop runs mix the current time with the process id.
    SeedRandom(config.seedGiven ? config.seed
               : headless       ? 1
                                : static_cast<uint64_t>(time(nullptr)) ^ getpid());

    std::vector<ScriptStep> steps;
    // A headless run without a script gets an empty step list, so its first idle call ends the
    // process with 0.
    if (headless && !config.script.empty()) {
        std::ifstream in(config.script, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "zafora: cannot read the script %s\n", config.script.c_str());
            return kExitScriptFailed;
        }
        std::stringstream text;
        // The file is read whole in binary mode; the parser strips a trailing carriage return from
        // each line itself.
        text << in.rdbuf();
        if (!ParseScript(text.str(), &steps, &error)) {
            std::fprintf(stderr, "zafora: script %s\n", error.c_str());
            return kExitScriptFailed;
        }
    }

    SetDeviceFolder(config.deviceDir.empty() ? DefaultDeviceFolder() : config.deviceDir);
    if (!PrepareDeviceFolder(ExecutableFolder(), &error)) {
        std::fprintf(stderr, "zafora: %s\n", error.c_str());
        return kExitBadSettings;
    }
    if (!SetStorageCard(config.storageCard, &error)) {
        std::fprintf(stderr, "zafora: %s\n", error.c_str());
        return kExitBadSettings;
    }
    // The registry file lives in the device folder, so it can only be set after that folder is
    // prepared.
    RegistryStore::Instance().SetFile(DeviceFolder() + "/registry.dat");
    SeedRegistry(config, info);
    SetModuleSearchFolder(FromUtf8(DeviceToHostPath(ProgramFolderDevicePath())).c_str());
    SetSystemFontFace(FromUtf8(config.systemFont));

    auto& wm = WindowManager::Instance();
    wm.SetScreenSize(config.screenWidth, config.screenHeight);
    // The DPI is derived from the configured screen size, which is set on the window manager just
    // before.
    SetScreenDpi(DpiForScreen(config.screenWidth, config.screenHeight));
    CreateTopBar();
    RegisterControlClasses();
    // A failed instance link is reported but does not stop the run.
    if (!InstanceLink::Start(DeviceFolder(), &error))
        std::fprintf(stderr, "zafora: %s\n", error.c_str());

    std::unique_ptr<Backend> backend;
    std::unique_ptr<SdlClipboard> desktopClipboard;
    if (headless) {
        backend = std::make_unique<HeadlessBackend>(std::move(steps));
    } else {
        SdlBackend* sdl = SdlBackend::Create(config, &error);
        if (!sdl) {
            std::fprintf(stderr, "zafora: %s\n", error.c_str());
            // The instance link started above is stopped on this early return too.
            InstanceLink::Stop();
            return kExitBadSettings;
        }
        backend.reset(sdl);
        // Only the desktop backend gets a clipboard bridge to its window; headless runs leave the
        // bridge unset.
        desktopClipboard = std::make_unique<SdlClipboard>(sdl->Window());
        SetClipboardBridge(desktopClipboard.get());
    }
    SetCurrentBackend(backend.get());
    wm.SetIdleHandler(backend.get());

    std::string line;
    // Arguments are joined with single spaces and no quoting, so "a" and "b c" become "a b c".
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    const std::u16string commandLine = FromUtf8(line);
    const int code = appMain(GetModuleHandle(nullptr), commandLine.c_str());

    // The desktop must not keep a copy once the bridge to it has gone.
    ForgetCopiedText();
    SetClipboardBridge(nullptr);
    wm.SetIdleHandler(nullptr);
    SetCurrentBackend(nullptr);
    InstanceLink::Stop();
    return code;
}

}  // namespace platform
