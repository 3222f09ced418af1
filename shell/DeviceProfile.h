// Which kind of device and screen the program runs on: scales layout
// lengths designed for the 240 screen class, finds the picture files meant
// for the screen, and shows or hides the input panel. Created first at
// start-up; lives until the process ends.
#pragma once

#include <cstddef>

#include "platform/Types.h"
#include "shell/AppMessages.h"

// A rotation is told with MSG_ORIENTATION_CHANGED (shell/AppMessages.h).

class DeviceProfile {
public:
    static constexpr size_t kMaxPath = 260;

    // Reads the platform type, the screen size and the keyboard setting.
    explicit DeviceProfile(HINSTANCE instance);

    // Reads the screen size again; true exactly when landscape and portrait
    // swapped. The screen class and bar height stay as constructed.
    bool Refresh();
    // A length designed for the 240 class at this screen's class.
    int Scale(int length) const;
    bool IsLandscape() const { return screenHeight_ < screenWidth_; }
    bool IsSquare() const { return screenWidth_ == screenHeight_; }
    // Not square, not class 176, and the long side more than 1.34 times the short.
    bool IsWide() const;
    // The scroll bar's large screen (its pack and plain sizes): the side it
    // runs along is above 400 pixels, in landscape the screen's height less
    // two bars, otherwise its width. LargeScreenIn answers for either
    // orientation of this screen.
    bool LargeScreen() const { return LargeScreenIn(IsLandscape()); }
    bool LargeScreenIn(bool landscape) const;
    // The data folder's file name, with the class and orientation variant
    // inserted before the extension when asked. out holds kMaxPath units;
    // false (and out empty) when the path would not fit.
    bool ResourcePath(const char16_t* name, char16_t* out, bool withClass,
                      bool withOrientation) const;
    // Nothing on a Smartphone or with a hardware keyboard.
    void ShowInputPanel(bool show) const;

    HINSTANCE Instance() const { return instance_; }
    bool IsSmartphone() const { return isSmartphone_; }
    bool HasKeyboard() const { return hasKeyboard_; }
    int ScreenClass() const { return screenClass_; }
    int BarHeight() const { return barHeight_; }
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }

    // The tables behind construction.
    static int ScreenClassFor(int width, int height);
    static int BarHeightFor(int screenClass, bool smartphone);
    // "PocketPC" or "SmartPhone" in any case; any other text: whether the
    // Smartphone shell's home screen file exists.
    static bool IsSmartphoneType(const char16_t* platformType, bool homeScreenFileExists);

private:
    HINSTANCE instance_ = nullptr;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    int barHeight_ = 0;
    int screenClass_ = 0;
    bool isSmartphone_ = false;
    bool hasKeyboard_ = false;
};

// The program's folder (device path, no trailing backslash) into out of
// DeviceProfile::kMaxPath units.
void ProgramFolder(char16_t* out);
// The installed folder from the install key's "InstallDir"; empty when missing.
void InstallFolder(char16_t* out);
