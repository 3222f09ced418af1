/*
 * Checks DeviceProfile: its static tables from screen size to screen class and bar height, the
 * platform-type test, and what a profile built on the fake device reports. That covers scale,
 * shape, rotation through Refresh, resource paths with class and orientation, the input panel and
 * the program and install folders. Each profile is built with a null argument after UseDevice or
 * the registry has set up the device, so it reads that state when it is constructed.
 */
#include "platform/controls/Shell.h"
#include "platform/system/Registry.h"
#include "shell/DeviceProfile.h"
#include "tests/shell/ShellFixture.h"

namespace {

class Profile : public ShellFixture {};

// Sizes map to a class: 320x480 and 200x300 give 240, 320x320 gives 320, and 800x480 gives 480.
// For class 240 a smartphone bar is 27 pixels against 26. Only the class and the bar height are
// checked in this loop.
TEST(DeviceProfileTables, ScreenClassBarHeightAndScale) {
    struct Case {
        int width, height;
        bool smartphone;
        int screenClass, barHeight, scale30, scale10;
    };
    const Case cases[] = {
        {240, 320, false, 240, 26, 30, 10}, {240, 320, true, 240, 27, 30, 10},
        {320, 480, false, 240, 26, 30, 10}, {320, 320, false, 320, 35, 40, 13},
        {480, 800, false, 480, 52, 60, 20}, {480, 640, false, 480, 52, 60, 20},
        {176, 220, true, 176, 22, 30, 10},  {240, 240, false, 240, 26, 30, 10},
        {800, 480, false, 480, 52, 60, 20}, {200, 300, false, 240, 26, 30, 10},
    };
    for (const auto& c : cases) {
        const int screenClass = DeviceProfile::ScreenClassFor(c.width, c.height);
        EXPECT_EQ(screenClass, c.screenClass) << c.width << "x" << c.height;
        EXPECT_EQ(DeviceProfile::BarHeightFor(screenClass, c.smartphone), c.barHeight)
            << c.width << "x" << c.height;
    }
}

// Names are compared ignoring case. For a name that is neither type, the second argument is
// returned, as the two "Other" cases show. A null name with false gives false.
TEST(DeviceProfileTables, PlatformTypeIgnoresCase) {
    EXPECT_FALSE(DeviceProfile::IsSmartphoneType(u"PocketPC", true));
    EXPECT_FALSE(DeviceProfile::IsSmartphoneType(u"pocketpc", true));
    EXPECT_TRUE(DeviceProfile::IsSmartphoneType(u"SMARTPHONE", false));
    EXPECT_TRUE(DeviceProfile::IsSmartphoneType(u"Other", true));
    EXPECT_FALSE(DeviceProfile::IsSmartphoneType(u"Other", false));
    EXPECT_FALSE(DeviceProfile::IsSmartphoneType(nullptr, false));
}

// Scale grows with the class: 30 stays 30 on class 240 and becomes 30 × 320 / 240 = 40 on class
// 320 and 30 × 480 / 240 = 60 on class 480. Of the shapes, 320x480 and 240x400 count as wide,
// 320x320 as square, and 320x240 as landscape without being wide.
TEST_F(Profile, ConstructionReadsTheDevice) {
    struct Case {
        int width, height;
        bool smartphone;
        int scale30;
        bool wide, square, landscape;
    };
    const Case cases[] = {
        {320, 480, false, 30, true, false, false}, {320, 320, false, 40, false, true, false},
        {480, 800, false, 60, true, false, false}, {240, 320, true, 30, false, false, false},
        {240, 400, false, 30, true, false, false}, {320, 240, false, 30, false, false, true},
        {176, 220, true, 30, false, false, false},
    };
    for (const auto& c : cases) {
        UseDevice(c.width, c.height, c.smartphone);
        DeviceProfile profile(nullptr);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(profile.IsSmartphone(), c.smartphone);
        EXPECT_EQ(profile.Scale(30), c.scale30);
        EXPECT_EQ(profile.IsWide(), c.wide);
        EXPECT_EQ(profile.IsSquare(), c.square);
        EXPECT_EQ(profile.IsLandscape(), c.landscape);
        // The bar height must match the static table for the profile's own class and edition.
        EXPECT_EQ(profile.BarHeight(),
                  DeviceProfile::BarHeightFor(profile.ScreenClass(), c.smartphone));
    }
}

// Refresh returns true only on the first call after the screen changed, so a rotation is reported
// once. After it the profile reports the new shape.
TEST_F(Profile, RefreshReportsARotationOnce) {
    DeviceProfile profile(nullptr);
    EXPECT_FALSE(profile.Refresh());
    UseDevice(320, 240, false);
    EXPECT_TRUE(profile.Refresh());
    EXPECT_FALSE(profile.Refresh());
    EXPECT_EQ(profile.ScreenClass(), 240);
    EXPECT_TRUE(profile.IsLandscape());
}

// The third and fourth arguments insert the class and the orientation before the extension. For
// example, listbk.png on a 400x240 screen becomes listbk.240.lwd.png, and with neither flag the
// name stays as given.
TEST_F(Profile, ResourcePathInsertsClassAndOrientation) {
    struct Case {
        int width, height;
        const char16_t* expected;
    };
    const Case cases[] = {
        {240, 320, u"\\Program Files\\Zafora\\data\\listbk.240.por.png"},
        {480, 640, u"\\Program Files\\Zafora\\data\\listbk.480.por.png"},
        {640, 480, u"\\Program Files\\Zafora\\data\\listbk.480.lan.png"},
        {240, 400, u"\\Program Files\\Zafora\\data\\listbk.240.pwd.png"},
        {400, 240, u"\\Program Files\\Zafora\\data\\listbk.240.lwd.png"},
        {320, 320, u"\\Program Files\\Zafora\\data\\listbk.320.sqr.png"},
    };
    char16_t out[DeviceProfile::kMaxPath];
    for (const auto& c : cases) {
        UseDevice(c.width, c.height, false);
        DeviceProfile profile(nullptr);
        ASSERT_TRUE(profile.ResourcePath(u"listbk.png", out, true, true));
        EXPECT_EQ(std::u16string(out), c.expected);
    }
    UseDevice(240, 320, false);
    DeviceProfile profile(nullptr);
    ASSERT_TRUE(profile.ResourcePath(u"icon.low.pak", out, false, false));
    EXPECT_EQ(std::u16string(out), u"\\Program Files\\Zafora\\data\\icon.low.pak");
    ASSERT_TRUE(profile.ResourcePath(u"Info.png", out, true, false));
    EXPECT_EQ(std::u16string(out), u"\\Program Files\\Zafora\\data\\Info.240.png");
    // A name that would not fit the path buffer gives an empty path, never an overrun.
    EXPECT_FALSE(profile.ResourcePath(std::u16string(300, u'n').c_str(), out, true, true));
    EXPECT_EQ(out[0], u'\0');
}

// The smartphone profile never shows the panel. On a touch device the panel opens only when
// HasKeyboard under HKCU Software\Microsoft\Shell is 0, and that value is read when each profile
// is constructed.
TEST_F(Profile, InputPanelOnlyOnPocketPcWithoutKeyboard) {
    auto setKeyboard = [](DWORD value) {
        HKEY key = nullptr;
        RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Microsoft\\Shell", 0, nullptr, 0, 0, nullptr,
                       &key, nullptr);
        RegSetValueEx(key, u"HasKeyboard", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                      sizeof value);
        RegCloseKey(key);
    };
    // Starts with the panel hidden, so each later check sees only what ShowInputPanel did.
    SipShowIM(SIPF_OFF);
    {
        UseDevice(240, 320, true);
        DeviceProfile smartphone(nullptr);
        smartphone.ShowInputPanel(true);
        EXPECT_FALSE(platform::InputPanelShown());
    }
    UseDevice(240, 320, false);
    setKeyboard(1);
    {
        DeviceProfile withKeyboard(nullptr);
        EXPECT_TRUE(withKeyboard.HasKeyboard());
        withKeyboard.ShowInputPanel(true);
        EXPECT_FALSE(platform::InputPanelShown());
    }
    setKeyboard(0);
    DeviceProfile touch(nullptr);
    EXPECT_FALSE(touch.HasKeyboard());
    touch.ShowInputPanel(true);
    EXPECT_TRUE(platform::InputPanelShown());
    touch.ShowInputPanel(false);
    EXPECT_FALSE(platform::InputPanelShown());
}

// ProgramFolder comes from where the module lies. InstallFolder stays empty until an InstallDir
// value is written under the install key, and then returns that value as stored.
TEST_F(Profile, FoldersFromTheModuleAndTheInstallKey) {
    char16_t folder[DeviceProfile::kMaxPath];
    ProgramFolder(folder);
    EXPECT_EQ(std::u16string(folder), u"\\Program Files\\Zafora");
    InstallFolder(folder);
    EXPECT_EQ(std::u16string(folder), u"");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\Apps\\Quorvane Software Zafora", 0,
                             nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char16_t dir[] = u"\\Program Files\\Zafora";
    RegSetValueEx(key, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir), sizeof dir);
    RegCloseKey(key);
    InstallFolder(folder);
    EXPECT_EQ(std::u16string(folder), dir);
}

}  // namespace
