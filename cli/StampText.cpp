#include "cli/StampText.h"

#include <ctime>

#include "platform/system/TimeZone.h"

namespace cli {

std::string LocalTimeText(const Stamp& stamp, const char* format) {
    // The local time counted as if it were UTC: gmtime gives its fields.
    const std::time_t local = static_cast<std::time_t>(
        platform::UtcToLocalSeconds(static_cast<int64_t>(stamp.Millis() / 1000)));
    std::tm fields{};
    char text[32] = "";
    if (gmtime_r(&local, &fields))
        std::strftime(text, sizeof text, format, &fields);
    return text;
}

}  // namespace cli
