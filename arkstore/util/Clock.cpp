#include "arkstore/util/Clock.h"

#include <chrono>
#include <ctime>
#include <random>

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

uint32_t RandomIdBaseSeed() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    std::minstd_rand generator(static_cast<uint32_t>(ms));
    return generator() % 32768u;
}

}  // namespace ark
