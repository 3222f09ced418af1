#include "arkstore/util/Clock.h"

#include <sodium.h>

#include <ctime>

namespace ark {

uint32_t LocalNow() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    if (t == static_cast<std::time_t>(-1) || localtime_r(&t, &local) == nullptr)
        return 0;
    std::time_t asUtc = timegm(&local);
    if (asUtc == static_cast<std::time_t>(-1) || asUtc < 0)
        return 0;
    return static_cast<uint32_t>(asUtc);
}

// From the system's random source: two databases made in the same
// millisecond (or on two devices) must not share their id ranges by design.
uint32_t RandomIdBaseSeed() {
    return randombytes_uniform(32768u);
}

}  // namespace ark
