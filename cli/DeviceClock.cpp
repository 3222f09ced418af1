/*
 * Gives the commands the device's time: a configured start time, read as local time and turned to
 * UTC, wins over the host's UTC clock, and today's date is that time shown in the device's zone.
 */
#include "cli/DeviceClock.h"

#include "platform/system/Clock.h"
#include "platform/system/DeviceConfig.h"
#include "platform/system/TimeZone.h"

namespace cli {

int64_t DeviceUtcSeconds() {
    const platform::DeviceConfig& config = platform::CurrentDevice();
    if (config.hasStartTime)
        return platform::LocalToUtcSeconds(config.startTime);
    const int64_t millis = platform::DeviceUtcMillis();
    // Rounds down, not toward zero, for times before 1970: -1500 ms gives -((999 + 1500) / 1000) =
    // -2 seconds, and -1000 ms gives exactly -1.
    return millis >= 0 ? millis / 1000 : -((999 - millis) / 1000);
}

datetext::CalendarDate DeviceToday() {
    SYSTEMTIME local{};
    platform::SecondsToSystemTime(platform::UtcToLocalSeconds(DeviceUtcSeconds()), &local);
    return {local.wYear, local.wMonth, local.wDay};
}

}  // namespace cli
