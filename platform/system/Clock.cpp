/*
 * Keeps one process-wide clock in file statics: a tick count that is either virtual, moved only by
 * Advance, or real, the steady clock plus an offset. It also keeps an optional UTC start anchored
 * to tick 0. DeviceUtcMillis adds the ticks to that start, or reads the host's system clock
 * without one. LocalTime and UtcTime split that instant into calendar fields, and ParseLocalTime
 * and SystemTimeToSeconds convert the other way through DaysFromCivil.
 */
#include "platform/system/Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/system/TimeZone.h"

namespace platform {

namespace {

bool g_virtual = true;
int64_t g_virtualMs = 0;
bool g_hasStart = false;
int64_t g_startUtc = 0;  // UTC seconds at tick 0
const auto g_realEpoch = std::chrono::steady_clock::now();
int64_t g_realOffset = 0;  // keeps NowMs monotonic across UseVirtual switches

int64_t RealMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 g_realEpoch)
        .count();
}

// Days from 1970-01-01 to y-m-d (civil calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so the leap day falls last, and era splits time into 400-year
    // cycles of 146097 days. For 1970-01-01: y is 1969, era 4, yoe 369, doy 306, doe 135080, and
    // 4*146097+135080-719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

void Clock::UseVirtual(bool isVirtual) {
    if (isVirtual == g_virtual)
        return;
    // The tick count is read before switching so it carries over. Real 5000 going virtual sets
    // virtualMs to 5000; virtual 6000 going real while RealMs reads 8000 sets the offset to -2000.
    const int64_t now = NowMs();
    g_virtual = isVirtual;
    if (isVirtual)
        g_virtualMs = now;
    else
        g_realOffset = now - RealMs();
}

bool Clock::IsVirtual() {
    return g_virtual;
}

int64_t Clock::NowMs() {
    return g_virtual ? g_virtualMs : RealMs() + g_realOffset;
}

void Clock::Advance(int64_t ms) {
    if (g_virtual && ms > 0)
        g_virtualMs += ms;
}

void Clock::SetLocalStart(int64_t localSeconds) {
    g_hasStart = true;
    // Subtracting the elapsed whole seconds anchors the start to tick 0, so DeviceUtcMillis reads
    // the given time now and moves on with the ticks.
    g_startUtc = LocalToUtcSeconds(localSeconds) - NowMs() / 1000;
}

bool Clock::HasLocalStart() {
    return g_hasStart;
}

namespace {

// A time in milliseconds since 1970 as a calendar time, seconds counted by
// toCalendar (the zone's reading or none).
void MillisToSystemTime(int64_t ms, int64_t (*toCalendar)(int64_t), SYSTEMTIME* out) {
    // Rounds toward minus infinity so the milliseconds stay in 0..999: -1 ms gives second -1 and
    // 999 milliseconds.
    const int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    SecondsToSystemTime(toCalendar(seconds), out);
    out->wMilliseconds = static_cast<WORD>(ms - seconds * 1000);
}

int64_t AsIs(int64_t seconds) {
    return seconds;
}

}  // namespace

int64_t DeviceUtcMillis() {
    if (g_hasStart)
        return g_startUtc * 1000 + Clock::NowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Clock::LocalTime(SYSTEMTIME* out) {
    if (out)
        MillisToSystemTime(DeviceUtcMillis(), &UtcToLocalSeconds, out);
}

void Clock::UtcTime(SYSTEMTIME* out) {
    if (out)
        MillisToSystemTime(DeviceUtcMillis(), &AsIs, out);
}

void Clock::Reset() {
    g_virtual = true;
    g_virtualMs = 0;
    g_hasStart = false;
    g_startUtc = 0;
}

bool ParseLocalTime(const std::string& text, int64_t* localSeconds) {
    int y, mo, d, h, mi, s = 0;
    char sep;
    int used = 0;
    const int n =
        std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &used);
    // n counts conversions and %n is not one, so fewer than six means a field is missing.
    if (n < 6 || (sep != 'T' && sep != ' '))
        return false;
    std::string rest = text.substr(static_cast<size_t>(used));
    if (!rest.empty()) {
        int used2 = 0;
        // Anything after the minutes must be exactly ":SS". For "2026-12-12 10:00:30", rest is
        // ":30", s is 30 and used2 is 3, the whole rest.
        if (std::sscanf(rest.c_str(), ":%2d%n", &s, &used2) != 1 ||
            static_cast<size_t>(used2) != rest.size())
            return false;
    }
    if (y < 1601 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h < 0 ||
        h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(mo);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    *localSeconds = SystemTimeToSeconds(t);
    return true;
}

int64_t SystemTimeToSeconds(const SYSTEMTIME& t) {
    return DaysFromCivil(t.wYear, t.wMonth, t.wDay) * 86400 + t.wHour * 3600 + t.wMinute * 60 +
           t.wSecond;
}

void SecondsToSystemTime(int64_t seconds, SYSTEMTIME* out) {
    // Floors toward minus infinity: -1 gives day -1 and rem 86399, which is 23:59:59 on
    // 1969-12-31.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t rem = seconds - days * 86400;
    // Civil date from days (inverse of DaysFromCivil).
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    out->wYear = static_cast<WORD>(y);
    out->wMonth = static_cast<WORD>(m);
    out->wDay = static_cast<WORD>(d);
    // C++ % keeps the sign, so days % 7 lies in -6..6 and adding 11 keeps the sum positive; days 0
    // gives 4 and days -1 gives 3.
    out->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    out->wHour = static_cast<WORD>(rem / 3600);
    out->wMinute = static_cast<WORD>(rem / 60 % 60);
    out->wSecond = static_cast<WORD>(rem % 60);
    out->wMilliseconds = 0;
}

}  // namespace platform
