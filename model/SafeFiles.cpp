#include "model/SafeFiles.h"

#include <cstdio>

#include "platform/system/FileApi.h"
#include "platform/system/SystemApi.h"

namespace {

std::u16string Widen(const char* text) {
    std::u16string out;
    for (; *text; ++text)
        out += static_cast<char16_t>(*text);
    return out;
}

// The date-time in UTC: names of set-aside files sort by when they were made,
// whatever the zone of the device that made them.
std::u16string Stamp() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, ".%04u%02u%02u-%02u%02u%02u", now.wYear % 10000u,
                  now.wMonth % 100u, now.wDay % 100u, now.wHour % 100u, now.wMinute % 100u,
                  now.wSecond % 100u);
    return Widen(stamp);
}

// Moves the repaired safe's data file, journal and last its index in.
bool MoveRepairedIn(const std::u16string& path, const std::u16string& repaired) {
    for (const char16_t* ext : {u".dat", u".tmp", u".ind"}) {
        const std::u16string from = repaired + ext;
        if (SafeFileExists(from) && !MoveFile(from.c_str(), (path + ext).c_str()))
            return false;
    }
    DeleteFile((repaired + u".lck").c_str());  // an empty lock file, never data
    return true;
}

}  // namespace

bool SafeFileExists(const std::u16string& file) {
    return GetFileAttributes(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SetAsideFile(const std::u16string& file, const char16_t* suffix) {
    const std::u16string stamp = Stamp();
    std::u16string to = file + stamp + suffix;
    for (int n = 1; SafeFileExists(to) && n < 1000; ++n)
        to = file + stamp + u"-" + Widen(std::to_string(n).c_str()) + suffix;
    return !SafeFileExists(to) && MoveFile(file.c_str(), to.c_str());
}

bool HasOrphanSafeFiles(const std::u16string& path) {
    if (SafeFileExists(path + u".ind"))
        return false;
    for (const char16_t* ext : kSafeExtensions)
        if (SafeFileExists(path + ext))
            return true;
    return false;
}

bool MoveAsideOrphanSafeFiles(const std::u16string& path) {
    if (!HasOrphanSafeFiles(path))
        return true;
    bool ok = true;
    for (const char16_t* ext : kSafeExtensions)
        if (SafeFileExists(path + ext))
            ok = SetAsideFile(path + ext) && ok;
    return ok;
}

std::u16string RepairedSafePath(const std::u16string& path) {
    return path + u"Repaired";
}

std::u16string UpgradedSafePath(const std::u16string& path) {
    return path + u"Upgraded";
}

bool SwitchToRepairedSafe(const std::u16string& path, const std::u16string& repaired,
                          const char16_t* suffix) {
    if (!SafeFileExists(repaired + u".ind") || !SafeFileExists(repaired + u".dat"))
        return false;
    for (const char16_t* ext : kSafeExtensions)
        if (SafeFileExists(path + ext) && !SetAsideFile(path + ext, suffix))
            return false;
    return MoveRepairedIn(path, repaired);
}

bool FinishRepairSwitch(const std::u16string& path, const std::u16string& repaired,
                        const char16_t* suffix) {
    if (SafeFileExists(path + u".ind") || !SafeFileExists(repaired + u".ind"))
        return true;
    // The old index is set aside, so the switch had begun. While the new
    // data file is still at repaired, no file had moved in yet: whatever is
    // at path is the old safe's. Otherwise the moves had begun (data file,
    // journal, index, in that order), and what moved in stays.
    if (SafeFileExists(repaired + u".dat")) {
        for (const char16_t* ext : kSafeExtensions)
            if (SafeFileExists(path + ext) && !SetAsideFile(path + ext, suffix))
                return false;
    }
    return MoveRepairedIn(path, repaired);
}

void FinishInterruptedSwitches(const std::u16string& path) {
    FinishRepairSwitch(path, RepairedSafePath(path));
    FinishRepairSwitch(path, UpgradedSafePath(path), kPreUpgradeSuffix);
}
