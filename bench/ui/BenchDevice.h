// The headless 480 x 640 device the toolkit and screen benchmarks run on:
// a device folder with the built pictures, the program's resources and
// control classes, the profile, and one full-screen parent window.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/gfx/DeviceContext.h"
#include "platform/system/Clock.h"
#include "platform/system/DeviceConfig.h"
#include "platform/system/DevicePaths.h"
#include "platform/window/WindowManager.h"
#include "resources/ProgramResources.h"
#include "ui/AppProfile.h"

namespace bench {

namespace fs = std::filesystem;

// One device for the whole run.
struct Device {
    Device() {
        char pattern[] = "/tmp/zafora-bench-ui-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = pattern;
        platform::SetDeviceFolder(folder);
        const std::string data = folder + "/Program Files/Zafora/data";
        fs::create_directories(data);
        fs::copy(ZAFORA_DATA_DIR, data, fs::copy_options::recursive);
        auto& wm = platform::WindowManager::Instance();
        wm.Reset();
        platform::Clock::UseVirtual(true);
        RegisterZaforaResources();
        platform::RegisterControlClasses();
        platform::DeviceConfig config;
        config.screenWidth = 480;
        config.screenHeight = 640;
        platform::SetCurrentDevice(config);
        wm.SetScreenSize(480, 640);
        platform::SetScreenDpi(192);
        profile = std::make_unique<DeviceProfile>(nullptr);
        SetAppProfile(profile.get());
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = u"BenchScreen";
        RegisterClass(&wc);
        screen = CreateWindowEx(0, u"BenchScreen", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640,
                                nullptr, nullptr, nullptr, nullptr);
    }
    ~Device() { fs::remove_all(folder); }
    std::string folder;
    std::unique_ptr<DeviceProfile> profile;
    HWND screen = nullptr;
};

inline Device& TheDevice() {
    static Device device;
    return device;
}

}  // namespace bench
