// A device folder with string files written by the test, and the program's
// resources and language modules from the build.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "localization/Localizer.h"
#include "platform/Messages.h"
#include "platform/resources/Resources.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/RegistryStore.h"
#include "resources/ProgramResources.h"
#include "shell/SettingsStore.h"
#include "tests/localization/InstalledFiles.h"

// Each test gets a fresh temporary device folder that holds the registry file and the program's
// loc folder. Tests add string files with WriteFile and then call DiscoverLanguages.
class LocalizerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zafora-loc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        device = pattern;
        platform::SetDeviceFolder(device);
        // Points the registry at a file in the temporary folder, so settings written by a test go
        // away with it.
        platform::RegistryStore::Instance().SetFile(device + "/registry");
        std::filesystem::create_directories(device + "/Program Files/Zafora/loc");
        RegisterZaforaResources();
        const std::string modules = ProgramFolderOfTests();
        platform::SetModuleSearchFolder(std::u16string(modules.begin(), modules.end()).c_str());
        // The settings key must open before Configure, which is given the store along with the
        // program folder in device path form.
        ASSERT_TRUE(settings.Open(HKEY_LOCAL_MACHINE, kSettingsKeyPath));
        localizer.Configure(u"\\Program Files\\Zafora", &settings);
    }

    void TearDown() override {
        // Detaches the registry from its file before the folder is removed.
        platform::RegistryStore::Instance().SetFile("");
        std::filesystem::remove_all(device);
    }

    // Writes loc/<name> as UTF-16 LE with a byte-order mark.
    void WriteFile(const std::string& name, const std::u16string& text) {
        std::ofstream out(device + "/Program Files/Zafora/loc/" + name, std::ios::binary);
        out.put(static_cast<char>(0xFF)).put(static_cast<char>(0xFE));
        // Writes the low byte and then the high byte of each UTF-16 unit.
        for (char16_t c : text)
            out.put(static_cast<char>(c & 0xFF)).put(static_cast<char>(c >> 8));
    }

    std::u16string Text(const char* key) const { return localizer.Text(key); }

    std::string device;
    SettingsStore settings;
    Localizer localizer;
};
