// The device's time zone, from the C library's zone database (tzdata).
//
// The zone is put in force by setting the process's TZ once, at start and
// before any thread runs; from then on the conversions below only read it
// (localtime_r). glibc has no per-zone handle, and reading the zone files
// ourselves would copy what the C library already does right, down to the
// rule that carries a zone beyond its last listed change. Tests switch
// zones between cases the same way, on one thread.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Whether name is an IANA zone name the zone database holds ("UTC",
// "Europe/Berlin"): a relative path of letters, digits and "_+-./" without
// "." or ".." parts, naming a zone file (TZif) under $TZDIR or
// /usr/share/zoneinfo. False with a message in `error` otherwise.
bool IsKnownTimeZone(const std::string& name, std::string* error);

// Puts the zone in force for the process (TZ, then tzset). Empty name: the
// host's zone as the process found it. False, with nothing changed, for a
// name IsKnownTimeZone refuses.
bool SetDeviceTimeZone(const std::string& name, std::string* error);

// UTC seconds since 1970 to the device's local time, counted as seconds
// since 1970 as if the local wall-clock time were UTC.
int64_t UtcToLocalSeconds(int64_t utcSeconds);

// The reverse, for local times that were stored without their zone. A local
// time that occurs twice (the hour repeated when clocks go back) is the
// earlier instant. One that never occurs (the hour skipped when clocks go
// forward) is read with the offset in force before the change: 02:30 in a
// gap from 02:00 to 03:00 is the instant the clock shows 03:30.
int64_t LocalToUtcSeconds(int64_t localSeconds);

}  // namespace platform
