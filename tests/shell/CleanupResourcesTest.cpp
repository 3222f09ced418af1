/*
 * Checks that CleanupResources deletes from the data folder the installed resource files the
 * current screen can never ask for, records a Cleanup value of 1 in the settings, and deletes
 * nothing on later runs. It also checks that DeleteMatching stays inside the data folder's own
 * files. The fixture fills the folder with one dummy copy of every installed file. Each case then
 * builds a DeviceProfile for a fake screen set by UseDevice, runs the cleanup, and compares the
 * folder's listing with the set that should remain.
 */
#include <fstream>
#include <set>
#include <string>

#include "shell/CleanupResources.h"
#include "shell/DeviceProfile.h"
#include "shell/SettingsStore.h"
#include "tests/shell/ShellFixture.h"

namespace {

// What an installation puts into the data folder: packs in both densities,
// message pictures for two classes, backgrounds for every class and shape.
std::set<std::string> InstalledFiles() {
    // Twelve fixed names plus 4 classes × 5 shapes × 2 background names, so 40 backgrounds and 52
    // files in all.
    std::set<std::string> files = {"icon.low.pak",   "icon.hgh.pak",        "folder.low.pak",
                                   "folder.hgh.pak", "selection.pak",       "Info.240.png",
                                   "Info.480.png",   "select_icon.240.png", "select_icon.480.png",
                                   "readme.txt",     "scrollbar.low.pak",   "scrollbar.hgh.pak"};
    for (int k : {176, 240, 320, 480})
        for (const char* shape : {"sqr", "lan", "por", "lwd", "pwd"})
            for (const char* name : {"listbk", "dlgbk"})
                files.insert(std::string(name) + "." + std::to_string(k) + "." + shape + ".png");
    return files;
}

// SetUp opens the settings key before installing, because CleanupResources reads and writes its
// Cleanup flag through this store.
class Cleanup : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_TRUE(settings.Open(HKEY_LOCAL_MACHINE, kSettingsKeyPath));
        Install();
    }
    // Each file holds a single "x", because only the names are compared.
    void Install() {
        for (const auto& name : InstalledFiles())
            std::ofstream(dataFolder + "/" + name) << "x";
    }
    // Only the direct entries of the data folder are listed, by file name alone, so files in
    // subfolders never show up here.
    std::set<std::string> Remaining() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
            names.insert(entry.path().filename().string());
        return names;
    }
    SettingsStore settings;
};

// Builds the two backgrounds, listbk and dlgbk, expected for one screen class in each given shape;
// for example, 240 with lan and por gives four names.
std::set<std::string> Orientation(int k, std::initializer_list<const char*> shapes) {
    std::set<std::string> out;
    for (const char* shape : shapes)
        for (const char* name : {"listbk", "dlgbk"})
            out.insert(std::string(name) + "." + std::to_string(k) + "." + shape + ".png");
    return out;
}

TEST_F(Cleanup, KeepsOnlyTheFilesOfTheDevicesScreen) {
    struct Case {
        const char* what;
        int width, height;
        std::set<std::string> kept;
    };
    // Takes a by value, so each call returns a new union and the shared low and high sets stay
    // unchanged.
    auto with = [](std::set<std::string> a, const std::set<std::string>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const std::set<std::string> low = {"icon.low.pak", "folder.low.pak",      "selection.pak",
                                       "Info.240.png", "select_icon.240.png", "readme.txt"};
    const std::set<std::string> high = {"icon.hgh.pak", "folder.hgh.pak",      "selection.pak",
                                        "Info.480.png", "select_icon.480.png", "readme.txt"};
    // The scroll bar picks its pack by its own test (the side it runs along
    // above 400 pixels), which on class 480 asks for the low pack in
    // landscape: both stay where the device can ask for either.
    const std::set<std::string> lowBar = {"scrollbar.low.pak"};
    const std::set<std::string> bothBars = {"scrollbar.low.pak", "scrollbar.hgh.pak"};
    const Case cases[] = {
        {"normal 240x320", 240, 320, with(with(low, lowBar), Orientation(240, {"lan", "por"}))},
        {"wide 480x800", 480, 800, with(with(high, bothBars), Orientation(480, {"lwd", "pwd"}))},
        {"square 320x320", 320, 320, with(with(low, lowBar), Orientation(320, {"sqr"}))},
        {"landscape 640x480", 640, 480,
         with(with(high, bothBars), Orientation(480, {"lan", "por"}))},
        {"square 480x480", 480, 480,
         with(with(high, {"scrollbar.hgh.pak"}), Orientation(480, {"sqr"}))},
    };
    // Each case clears the Cleanup flag and rebuilds the folder; otherwise the flag left by the
    // previous case would stop the cleanup from running at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings.DeleteValue(u"Cleanup");
        std::filesystem::remove_all(dataFolder);
        std::filesystem::create_directories(dataFolder);
        Install();
        UseDevice(c.width, c.height, false);
        // A null argument makes the profile read the screen just set by UseDevice.
        DeviceProfile profile(nullptr);
        CleanupResources(profile, settings);
        EXPECT_EQ(Remaining(), c.kept);
        DWORD done = 0;
        EXPECT_TRUE(settings.ReadDword(u"Cleanup", done));
        EXPECT_EQ(done, 1u);
    }
}

// The fixture's 240x320 screen is used for both runs; the second run finds the flag already
// stored, so the files copied back all survive.
TEST_F(Cleanup, RunsOnlyOnce) {
    DeviceProfile profile(nullptr);
    CleanupResources(profile, settings);
    Install();  // files for other screens copied back
    CleanupResources(profile, settings);
    EXPECT_EQ(Remaining(), InstalledFiles());
}

TEST_F(Cleanup, DeletesNothingOutsideTheDataFolder) {
    // Files and folders beside the data folder and below it are never touched,
    // even when their names match.
    const std::string program = device + "/Program Files/Zafora";
    // This file sits in the data folder's parent, the program folder, which exists because SetUp
    // created the data folder beneath it.
    std::ofstream(program + "/listbk.480.por.png") << "x";
    std::filesystem::create_directories(dataFolder + "/sub.480.png");
    std::ofstream(dataFolder + "/sub.480.png/inner.480.png") << "x";
    // Matching files directly in the data folder go, while a folder whose name matches, and the
    // file inside it, are kept.
    DeleteMatching(u"*.480.png");
    EXPECT_TRUE(std::filesystem::exists(program + "/listbk.480.por.png"));
    EXPECT_TRUE(std::filesystem::exists(dataFolder + "/sub.480.png/inner.480.png"));
    EXPECT_FALSE(std::filesystem::exists(dataFolder + "/Info.480.png"));
    DeleteMatching(u"..\\*.png");
    EXPECT_TRUE(std::filesystem::exists(program + "/listbk.480.por.png"));
}

}  // namespace
