/*
 * Moves the leftover files of a safe whose index file is gone aside under time-stamped backup
 * names, so that a new safe can be made at the same path. The two helpers test whether a path
 * exists through its file attributes, and widen plain ASCII text to UTF-16.
 */
#include "screens/access/SafeFiles.h"

#include <cstdio>

#include "platform/system/FileApi.h"
#include "platform/system/SystemApi.h"

namespace {

bool FileExists(const std::u16string& path) {
    return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::u16string Widen(const char* text) {
    std::u16string out;
    for (; *text; ++text)
        out += static_cast<char16_t>(*text);
    return out;
}

}  // namespace

bool MoveAsideOrphanSafeFiles(const std::u16string& path) {
    // With the new index and data file of an interrupted re-key.
    static const char16_t* const kExtensions[] = {u".ind", u".tmp", u".dat", u".nid", u".ndt"};
    // An index file means the safe is whole, so nothing is moved.
    if (FileExists(path + u".ind"))
        return true;
    bool any = false;
    for (const char16_t* ext : kExtensions)
        any = any || FileExists(path + ext);
    if (!any)
        return true;
    // The stamp is local time. Each field is cut by modulo to its printed width, so the text
    // always fits in stamp.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, ".%04u%02u%02u-%02u%02u%02u", now.wYear % 10000u,
                  now.wMonth % 100u, now.wDay % 100u, now.wHour % 100u, now.wMinute % 100u,
                  now.wSecond % 100u);
    bool ok = true;
    for (const char16_t* ext : kExtensions) {
        const std::u16string from = path + ext;
        if (!FileExists(from))
            continue;
        std::u16string to = from + Widen(stamp) + u".bak";
        // From "x.dat" with stamp S, the first try is "x.dat" + S + ".bak", then S + "-1.bak", S +
        // "-2.bak" and on up to 999.
        for (int n = 1; FileExists(to) && n < 1000; ++n)
            to = from + Widen(stamp) + u"-" + Widen(std::to_string(n).c_str()) + u".bak";
        // MoveFile runs before "&& ok", so one failure does not skip the files after it; ok only
        // records the failure.
        ok = MoveFile(from.c_str(), to.c_str()) && ok;
    }
    return ok;
}
