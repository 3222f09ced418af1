// A fresh device folder and registry for each test, and a screen of the
// wanted size and edition.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system/DeviceConfig.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/RegistryStore.h"
#include "platform/window/WindowManager.h"

// Each test gets its own temporary device folder holding the registry file and the program's data
// folder. TearDown removes them all.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the array must be writable, and the same text
        // then names the folder it created.
        char pattern[] = "/tmp/zafora-shell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        device = pattern;
        platform::SetDeviceFolder(device);
        // The registry is kept in a file inside the device folder, so values written by one test
        // go away with its folder.
        platform::RegistryStore::Instance().SetFile(device + "/registry");
        dataFolder = device + "/Program Files/Zafora/data";
        std::filesystem::create_directories(dataFolder);
        // Every test starts on a 240x320 touch screen unless it calls UseDevice again.
        UseDevice(240, 320, false);
    }

    void TearDown() override {
        // The registry file is detached and the device reset before the folder is removed.
        platform::RegistryStore::Instance().SetFile("");
        platform::SetCurrentDevice(platform::DeviceConfig{});
        std::filesystem::remove_all(device);
    }

    // Sets both the device configuration and the window manager's screen, so profiles and windows
    // see the same size.
    void UseDevice(int width, int height, bool smartphone) {
        platform::DeviceConfig config;
        config.screenWidth = width;
        config.screenHeight = height;
        config.smartphone = smartphone;
        platform::SetCurrentDevice(config);
        platform::WindowManager::Instance().SetScreenSize(width, height);
    }

    std::string device;
    std::string dataFolder;
};
