/*
 * Works out the device kind and screen class once, at construction, and answers layout and file
 * questions from them. The constructor classifies the platform, derives the screen class from the
 * shorter side and the bar height from the class, and reads the keyboard setting. Refresh later
 * updates only the width and height, so orientation answers follow a rotation while class-based
 * ones do not. ResourcePath builds data-folder names such as name.240.por.png from the class and
 * orientation.
 */
#include "shell/DeviceProfile.h"

#include <cstdio>
#include <string_view>

#include "platform/Messages.h"
#include "platform/controls/Shell.h"
#include "platform/system/FileApi.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemApi.h"

namespace {

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    auto fold = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

bool AppendText(char16_t* out, size_t& length, std::u16string_view text) {
    // The >= keeps one unit free for the terminator; on failure out is left as it was.
    if (length + text.size() >= DeviceProfile::kMaxPath)
        return false;
    text.copy(out + length, text.size());
    length += text.size();
    out[length] = u'\0';
    return true;
}

}  // namespace

int DeviceProfile::ScreenClassFor(int width, int height) {
    const int shorter = width < height ? width : height;
    // Only the shorter side counts: 240 x 320 gives 240, 480 x 640 and 800 x 480 give 480, 320 x
    // 480 gives 240, and any side not listed falls back to 240.
    switch (shorter) {
        case 176:
            return 176;
        case 240:
            return 240;
        case 320:
            return width == height ? 320 : 240;
        case 480:
            return 480;
        default:
            return 240;
    }
}

int DeviceProfile::BarHeightFor(int screenClass, bool smartphone) {
    switch (screenClass) {
        case 176:
            return 22;
        case 320:
            return 35;
        case 480:
            return 52;
        default:
            return smartphone ? 27 : 26;
    }
}

bool DeviceProfile::IsSmartphoneType(const char16_t* platformType, bool homeScreenFileExists) {
    const std::u16string_view type = platformType ? platformType : u"";
    if (EqualsNoCase(type, u"PocketPC"))
        return false;
    if (EqualsNoCase(type, u"SmartPhone"))
        return true;
    return homeScreenFileExists;
}

DeviceProfile::DeviceProfile(HINSTANCE instance) : instance_(instance) {
    char16_t type[64] = {};
    // The call fills at most 64 units; the last one is forced to a terminator in case the text
    // filled them all.
    SystemParametersInfo(SPI_GETPLATFORMTYPE, sizeof type, type, 0);
    type[63] = u'\0';
    const bool homeScreen =
        GetFileAttributes(u"\\windows\\home.cpl.xml") != INVALID_FILE_ATTRIBUTES;
    isSmartphone_ = IsSmartphoneType(type, homeScreen);

    screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
    screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
    screenClass_ = ScreenClassFor(screenWidth_, screenHeight_);
    barHeight_ = BarHeightFor(screenClass_, isSmartphone_);

    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Microsoft\\Shell", 0, 0, &key) ==
        ERROR_SUCCESS) {
        DWORD value = 0;
        DWORD size = sizeof value;
        DWORD valueType = 0;
        if (RegQueryValueEx(key, u"HasKeyboard", nullptr, &valueType,
                            reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS)
            hasKeyboard_ = value != 0;
        RegCloseKey(key);
    }
}

bool DeviceProfile::Refresh() {
    const bool wasLandscape = screenWidth_ > screenHeight_;
    screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
    screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
    // Compares the orientation before and after, so a size change that keeps landscape or portrait
    // reports false.
    return wasLandscape != (screenWidth_ > screenHeight_);
}

int DeviceProfile::Scale(int length) const {
    // Integer arithmetic truncates: at class 320 a length of 10 becomes 13, and at class 480 it
    // becomes 20.
    if (screenClass_ == 320)
        return length * 4 / 3;
    if (screenClass_ == 480)
        return length * 2;
    return length;
}

bool DeviceProfile::IsWide() const {
    if (IsSquare() || screenClass_ == 176)
        return false;
    const int shorter = screenWidth_ < screenHeight_ ? screenWidth_ : screenHeight_;
    const int longer = screenWidth_ < screenHeight_ ? screenHeight_ : screenWidth_;
    // Cross-multiplied to stay in integers: 480 x 800 is wide (64320 < 80000), while 480 x 640 is
    // not (64320 >= 64000).
    return 134 * shorter < 100 * longer;
}

bool DeviceProfile::LargeScreenIn(bool landscape) const {
    const int shorter = screenWidth_ < screenHeight_ ? screenWidth_ : screenHeight_;
    // In landscape the two bars come off the short side: at class 480, 480 - 2 * 52 = 376, so only
    // the portrait test counts as large there.
    return (landscape ? shorter - 2 * barHeight_ : shorter) > 400;
}

bool DeviceProfile::ResourcePath(const char16_t* name, char16_t* out, bool withClass,
                                 bool withOrientation) const {
    if (!out)
        return false;
    ProgramFolder(out);
    size_t length = std::u16string_view(out).size();
    bool ok = AppendText(out, length, u"\\data\\") && AppendText(out, length, name ? name : u"");
    if (ok && (withClass || withOrientation) && length >= 4) {
        // The last four characters are taken as the dot and the extension.
        char16_t extension[5];
        std::u16string_view(out + length - 4, 4).copy(extension, 4);
        extension[4] = u'\0';
        // Only the three extension letters are cut, keeping the dot: scroll.png at class 240,
        // portrait and not wide, becomes scroll., then scroll.240, then scroll.240.por, and
        // finally scroll.240.por.png.
        length -= 3;
        out[length] = u'\0';
        if (withClass) {
            char number[8];
            std::snprintf(number, sizeof number, "%d", screenClass_);
            for (const char* p = number; ok && *p; ++p)
                ok = AppendText(out, length, std::u16string(1, char16_t(*p)));
        }
        if (ok && withOrientation) {
            const char16_t* variant = IsSquare() ? u".sqr"
                                      : screenWidth_ > screenHeight_
                                          ? (IsWide() ? u".lwd" : u".lan")
                                          : (IsWide() ? u".pwd" : u".por");
            ok = AppendText(out, length, variant);
        }
        if (ok)
            ok = AppendText(out, length, extension);
    }
    if (!ok)
        out[0] = u'\0';
    return ok;
}

void DeviceProfile::ShowInputPanel(bool show) const {
    if (isSmartphone_ || hasKeyboard_)
        return;
    SipShowIM(show ? SIPF_ON : SIPF_OFF);
}

void ProgramFolder(char16_t* out) {
    if (!out)
        return;
    out[0] = u'\0';
    const DWORD n = GetModuleFileName(nullptr, out, DeviceProfile::kMaxPath);
    // GetModuleFileName may fill the buffer without a terminator, so the last unit is forced to
    // one.
    out[n < DeviceProfile::kMaxPath ? n : DeviceProfile::kMaxPath - 1] = u'\0';
    const size_t slash = std::u16string_view(out).rfind(u'\\');
    // Cutting at the last backslash drops the executable's name; with no backslash, the whole text
    // stays.
    if (slash != std::u16string_view::npos)
        out[slash] = u'\0';
}

void InstallFolder(char16_t* out) {
    if (!out)
        return;
    out[0] = u'\0';
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\Apps\\Quorvane Software Zafora", 0, 0,
                     &key) != ERROR_SUCCESS)
        return;
    DWORD size = DeviceProfile::kMaxPath * sizeof(char16_t);
    DWORD type = 0;
    if (RegQueryValueEx(key, u"InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(out), &size) !=
        ERROR_SUCCESS)
        out[0] = u'\0';
    // A stored text need not end with a terminator, so the buffer's last unit is forced to one.
    out[DeviceProfile::kMaxPath - 1] = u'\0';
    RegCloseKey(key);
}
