// The device's clock as the commands read it: the program's own rule, so
// that a code or an expiry date is judged by the same time on both.
// ZAFORA_START_TIME, when set, is the device's time (read in its zone);
// otherwise the host's UTC clock. Call after LocateSafe has put the device's
// settings and zone in force.
#pragma once

#include <cstdint>

#include "model/DateText.h"

namespace cli {

// Seconds since 1970-01-01 UTC.
int64_t DeviceUtcSeconds();
// The device's date today, in its time zone.
datetext::CalendarDate DeviceToday();

}  // namespace cli
