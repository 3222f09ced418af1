/*
 * Restates the device-naming rules so the art tests can check the installed data without the
 * shell. ScreenClass maps a screen to a class by its shorter side. OrientationSuffix names the
 * background shape, using IsWide for the wide cut. AskedFor gathers the names for both
 * orientations of a screen. KeptByCleanup builds fnmatch deletion patterns for the other pack
 * size, the other picture class and every background of another class or shape, then keeps the
 * installed names that none of them matches.
 */
#include "tests/ui/pack/DeviceScreens.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdio>

namespace art_test {

namespace {

// Wide means the long side exceeds 1.34 times the short side, tested in integers. Example: 240x400
// gives 32160 < 40000, so it is wide; 240x320 gives 32160 < 32000, which is false. Square screens
// and class 176 are never wide.
bool IsWide(int cls, int w, int h) {
    if (w == h || cls == 176)
        return false;
    const int shorter = std::min(w, h), longer = std::max(w, h);
    return 134 * shorter < 100 * longer;
}

// The smartphone flag only changes the default case, which is reached by class 240.
int BarHeight(int cls, bool smartphone) {
    switch (cls) {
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

// The pattern must take exactly one int; output longer than 63 characters is cut short by
// snprintf.
std::string Format(const char* pattern, int value) {
    char out[64];
    std::snprintf(out, sizeof out, pattern, value);
    return out;
}

}  // namespace

const std::vector<DeviceScreen>& KnownScreens() {
    static const std::vector<DeviceScreen> screens = {
        {176, 220, true},  {220, 176, true},  {176, 176, true},  {240, 320, false},
        {320, 240, false}, {240, 320, true},  {240, 240, false}, {240, 400, false},
        {400, 240, false}, {240, 432, false}, {320, 480, false}, {480, 320, false},
        {320, 320, false}, {480, 640, false}, {640, 480, false}, {480, 480, false},
        {480, 800, false}, {800, 480, false}, {480, 854, false}, {854, 480, false},
    };
    return screens;
}

// Chosen by the shorter side. 320 is its own class only when square, so 320x480 falls into class
// 240, and any unlisted size also lands in 240.
int ScreenClass(const DeviceScreen& s) {
    const int shorter = std::min(s.width, s.height);
    if (shorter == 176)
        return 176;
    if (shorter == 320)
        return s.width == s.height ? 320 : 240;
    if (shorter == 480)
        return 480;
    return 240;
}

std::string OrientationSuffix(int cls, int width, int height) {
    if (width == height)
        return "sqr";
    if (width > height)
        return IsWide(cls, width, height) ? "lwd" : "lan";
    return IsWide(cls, width, height) ? "pwd" : "por";
}

std::set<std::string> AskedFor(const DeviceScreen& s) {
    const int cls = ScreenClass(s);
    const bool high = cls == 480;  // Scale(1) is 2
    const std::string size = high ? "hgh" : "low";
    std::set<std::string> names = {
        "selection.pak",
        "icon." + size + ".pak",
        "folder." + size + ".pak",
        std::string("select_icon.") + (high ? "480" : "240") + ".png",
    };
    // Classes 176, 240 and 320 all use the 240 pictures.
    const int pictureClass = cls < 480 ? 240 : 480;
    names.insert(Format("Yell.%d.png", pictureClass));
    names.insert(Format("Info.%d.png", pictureClass));
    // Both the held and the rotated size are covered; for a square screen the two passes give the
    // same names, and the set drops the duplicates.
    for (const auto& [w, h] : {std::pair{s.width, s.height}, std::pair{s.height, s.width}}) {
        const std::string variant =
            "." + std::to_string(cls) + "." + OrientationSuffix(cls, w, h) + ".png";
        names.insert("listbk" + variant);
        names.insert("zf_wm_back" + variant);
        const bool landscape = h < w;
        // Landscape usable height loses two bars. Example: 800x480 in class 480 gives 480 - 2 x 52
        // = 376, which is not above 400, so it asks for the low scroll bar; the portrait 480x800
        // uses its width of 480 and asks for the high one.
        const int usable = landscape ? h - 2 * BarHeight(cls, s.smartphone) : w;
        names.insert(usable > 400 ? "scrollbar.hgh.pak" : "scrollbar.low.pak");
    }
    return names;
}

std::set<std::string> KeptByCleanup(const DeviceScreen& s, const std::set<std::string>& installed) {
    const int cls = ScreenClass(s);
    const bool square = s.width == s.height;
    const bool wide = !square && IsWide(cls, s.width, s.height);
    // Deletes the pack size this class does not use and the picture class it does not use, such as
    // every *.480.png on a class 240 screen.
    std::vector<std::string> patterns = {
        cls < 480 ? "*.hgh.pak" : "*.low.pak",
        Format("*.%d.png", cls < 480 ? 480 : 240),
    };
    const struct {
        const char* pattern;
        bool keep;
    } shapes[] = {{"*.%d.sqr.png", square},
                  {"*.%d.lan.png", !square && !wide},
                  {"*.%d.por.png", !square && !wide},
                  {"*.%d.lwd.png", wide},
                  {"*.%d.pwd.png", wide}};
    // Example: 240x320 is class 240 and not wide, so only *.240.lan.png and *.240.por.png survive;
    // every shape of 176, 320 and 480 is deleted.
    for (int k : {176, 240, 320, 480})
        for (const auto& shape : shapes)
            if (k != cls || !shape.keep)
                patterns.push_back(Format(shape.pattern, k));
    std::set<std::string> kept;
    for (const std::string& name : installed) {
        const bool deleted = std::any_of(
            patterns.begin(), patterns.end(),
            [&](const std::string& p) { return fnmatch(p.c_str(), name.c_str(), 0) == 0; });
        if (!deleted)
            kept.insert(name);
    }
    return kept;
}

}  // namespace art_test
