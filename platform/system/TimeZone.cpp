#include "platform/system/TimeZone.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace platform {

namespace {

constexpr size_t kMaxNameLength = 255;
constexpr int64_t kDay = 86400;

// The process's TZ before the first change, so that the host's zone can be
// put back (tests, and an empty name).
struct HostZone {
    bool saved = false;
    bool had = false;
    std::string value;
};
HostZone g_host;

std::string ZoneFolder() {
    const char* dir = std::getenv("TZDIR");  // the C library honours it too
    return dir && *dir ? dir : "/usr/share/zoneinfo";
}

bool NameIsPlain(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength || name.front() == '/' || name.back() == '/')
        return false;
    size_t partStart = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            const std::string part = name.substr(partStart, i - partStart);
            if (part.empty() || part == "." || part == "..")
                return false;
            partStart = i + 1;
            continue;
        }
        const char c = name[i];
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-' || c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

// The zone's offset from UTC, in seconds, at the instant utcSeconds.
int64_t OffsetAt(int64_t utcSeconds) {
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

}  // namespace

bool IsKnownTimeZone(const std::string& name, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!NameIsPlain(name))
        return fail("not a zone name (like Europe/Berlin or UTC): " + name);
    const std::string file = ZoneFolder() + "/" + name;
    struct stat info {};
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail("not a known time zone: " + name + " (none such in " + ZoneFolder() + ")");
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    if (!in.read(magic, sizeof magic) || std::string(magic, sizeof magic) != "TZif")
        return fail("not a known time zone: " + name + " (" + file + " is no zone file)");
    return true;
}

bool SetDeviceTimeZone(const std::string& name, std::string* error) {
    if (!name.empty() && !IsKnownTimeZone(name, error))
        return false;
    if (!g_host.saved) {
        const char* tz = std::getenv("TZ");
        g_host = {true, tz != nullptr, tz ? tz : ""};
    }
    if (!name.empty())
        setenv("TZ", (":" + name).c_str(), 1);  // ':' : a file of the zone database
    else if (g_host.had)
        setenv("TZ", g_host.value.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();  // localtime_r need not read TZ again by itself
    return true;
}

int64_t UtcToLocalSeconds(int64_t utcSeconds) {
    return utcSeconds + OffsetAt(utcSeconds);
}

int64_t LocalToUtcSeconds(int64_t localSeconds) {
    // Every instant that reads as localSeconds lies within a day of it, and
    // zones change their offset far less often than daily: the offsets a day
    // before, at and a day after cover every reading.
    const int64_t before = OffsetAt(localSeconds - kDay);
    const int64_t offsets[] = {before, OffsetAt(localSeconds), OffsetAt(localSeconds + kDay)};
    bool found = false;
    int64_t earliest = 0;
    for (const int64_t offset : offsets) {
        const int64_t utc = localSeconds - offset;
        if (OffsetAt(utc) == offset && (!found || utc < earliest)) {
            earliest = utc;
            found = true;
        }
    }
    return found ? earliest : localSeconds - before;
}

}  // namespace platform
