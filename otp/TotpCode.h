// The code of a time-based seed at a given moment (HMAC-based one-time
// codes over the count of whole periods since 1970, UTC).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "otp/TotpSeed.h"

namespace otp {

struct TotpCode {
    char text[kMaxDigits + 1] = {};  // the digits, leading zeros kept; NUL-terminated
    int digits = 0;                  // 0: the seed had no secret
    uint32_t secondsLeft = 0;        // until the next code: 1 to the seed's period

    std::string_view Text() const { return {text, static_cast<size_t>(digits)}; }
    std::u16string Text16() const { return std::u16string(Text().begin(), Text().end()); }
};

// The code shown at `utcSeconds` (seconds since 1970-01-01 UTC; the device's
// clock is the caller's). Times before 1970 give the first period's code.
// The key schedule and digest are wiped before returning.
TotpCode ComputeTotp(const TotpSeed& seed, int64_t utcSeconds);

// Seconds from `utcSeconds` until the next multiple of `period` (1 to period).
uint32_t SecondsLeft(uint32_t period, int64_t utcSeconds);

}  // namespace otp
