/*
 * Deletes, once, the data-folder pictures and packs that this screen will not ask for.
 * DeleteMatching enumerates one wildcard in the program's data folder and deletes plain files,
 * sparing one name. CleanupResources uses the device profile to pick the scroll-bar pack, the
 * class-sized pictures and the class-and-orientation pictures to drop. It then sets "Cleanup" so
 * that later starts skip the whole step.
 */
#include "shell/CleanupResources.h"

#include <cstdio>
#include <string>

#include "platform/system/FileApi.h"
#include "shell/DeviceProfile.h"
#include "shell/SettingsStore.h"

namespace {

// Widens each byte to one unit; the patterns below are plain ASCII.
std::u16string Ascii(const char* text) {
    std::u16string out;
    for (; *text; ++text)
        out.push_back(static_cast<char16_t>(*text));
    return out;
}

enum class Kind { kSquare, kWide, kNormal };

struct OrientationPattern {
    const char* pattern;
    Kind keptOn;
};

constexpr OrientationPattern kOrientationPatterns[] = {
    {"*.%d.sqr.png", Kind::kSquare}, {"*.%d.lan.png", Kind::kNormal},
    {"*.%d.por.png", Kind::kNormal}, {"*.%d.lwd.png", Kind::kWide},
    {"*.%d.pwd.png", Kind::kWide},
};

constexpr int kScreenClasses[] = {176, 240, 320, 480};

// Folds only A to Z, which is enough for the ASCII names it compares.
bool SameName(const std::u16string& a, const char16_t* b) {
    const std::u16string other = b;
    if (a.size() != other.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(a[i]) != lower(other[i]))
            return false;
    }
    return true;
}

}  // namespace

void DeleteMatching(const char16_t* pattern, const char16_t* keep) {
    if (!pattern)
        return;
    char16_t program[DeviceProfile::kMaxPath];
    ProgramFolder(program);
    const std::u16string folder = std::u16string(program) + u"\\data\\";
    WIN32_FIND_DATA found;
    HANDLE search = FindFirstFile((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::u16string name = found.cFileName;
        // Only plain names of this folder: never a path that leads elsewhere.
        if (name.empty() || name == u"." || name == u".." ||
            name.find_first_of(u"\\/") != std::u16string::npos ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (keep && SameName(name, keep)))
            continue;
        DeleteFile((folder + name).c_str());  // failures are not reported
    } while (FindNextFile(search, &found));
    FindClose(search);
}

void CleanupResources(const DeviceProfile& profile, SettingsStore& settings) {
    DWORD done = 0;
    if (settings.ReadDword(u"Cleanup", done) && done != 0)
        return;

    const int screenClass = profile.ScreenClass();
    // The scroll bar chooses its pack by its own test, not by the screen
    // class (a 640 x 480 screen is class 480 but wants the low pack in
    // landscape), and a later start may find the screen turned: the packs
    // it may ask for in either orientation stay.
    const bool turned = !profile.IsSquare();
    // On a 640 x 480 screen (class 480, bar 52) the width test gives 480 > 400 and the landscape
    // test 480 - 104 = 376, so barLow holds and scrollbar.low.pak survives the *.low.pak deletion.
    const bool barHigh = profile.LargeScreenIn(false) || (turned && profile.LargeScreenIn(true));
    const bool barLow = !profile.LargeScreenIn(false) || (turned && !profile.LargeScreenIn(true));
    if (screenClass < 480)
        DeleteMatching(u"*.hgh.pak", barHigh ? u"scrollbar.hgh.pak" : nullptr);
    else
        DeleteMatching(u"*.low.pak", barLow ? u"scrollbar.low.pak" : nullptr);
    DeleteMatching(screenClass < 480 ? u"*.480.png" : u"*.240.png");

    // A 240 x 320 screen is class 240 and not wide (134 * 240 = 32160 is not below 32000), so the
    // loop below keeps only *.240.lan.png and *.240.por.png.
    const Kind kind = profile.IsSquare() ? Kind::kSquare
                      : profile.IsWide() ? Kind::kWide
                                         : Kind::kNormal;
    char pattern[32];
    for (int k : kScreenClasses) {
        for (const auto& entry : kOrientationPatterns) {
            if (k == screenClass && entry.keptOn == kind)
                continue;
            // The longest result, such as *.480.sqr.png, fits in the 32 bytes.
            std::snprintf(pattern, sizeof pattern, entry.pattern, k);
            DeleteMatching(Ascii(pattern).c_str());
        }
    }
    // This is written only after every deletion, so a start that ends mid-way runs the whole
    // clean-up again.
    settings.WriteDword(u"Cleanup", 1);
}
