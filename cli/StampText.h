// A stamp as the device's local time, for what the commands print.
#pragma once

#include <string>

#include "model/Stamp.h"

namespace cli {

// strftime's format over the local wall-clock time of stamp ("%Y-%m-%d").
std::string LocalTimeText(const Stamp& stamp, const char* format);

}  // namespace cli
