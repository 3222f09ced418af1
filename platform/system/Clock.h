// The layer's clock: tick count, UTC and local time.
//
// Virtual (headless backend, tests): time stands still until Advance moves
// it, so an idle time of ten minutes passes at once and every run is
// repeatable. Real (SDL backend): the tick count follows the monotonic
// clock. The device keeps UTC: the start time given to SetLocalStart plus
// the elapsed ticks, or the host's UTC when no start time was given. Local
// time is that UTC in the device's time zone (platform/system/TimeZone.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/Types.h"

namespace platform {

class Clock {
public:
    static void UseVirtual(bool isVirtual);
    static bool IsVirtual();
    // Milliseconds since the clock started (64-bit; GetTickCount wraps it).
    static int64_t NowMs();
    // Virtual clock only: moves time on (negative amounts are ignored).
    static void Advance(int64_t ms);
    // The time at the clock's current tick: seconds since 1970 counted in
    // local time, read in the device's zone in force (a time that occurs
    // twice is the earlier instant).
    static void SetLocalStart(int64_t localSeconds);
    static bool HasLocalStart();
    // The device's time now, in its zone and in UTC.
    static void LocalTime(SYSTEMTIME* out);
    static void UtcTime(SYSTEMTIME* out);
    // Back to a fresh virtual clock at tick 0 without a start time (tests).
    static void Reset();
};

// The device clock's UTC milliseconds since 1970 (negative before 1970).
int64_t DeviceUtcMillis();

// "2026-12-12T10:00:00" (seconds optional, 'T' or ' ') to seconds since
// 1970 in local time; false for anything else or an impossible date.
bool ParseLocalTime(const std::string& text, int64_t* localSeconds);
// Seconds since 1970 to a calendar date and time (proleptic Gregorian).
void SecondsToSystemTime(int64_t seconds, SYSTEMTIME* out);
int64_t SystemTimeToSeconds(const SYSTEMTIME& t);

}  // namespace platform
