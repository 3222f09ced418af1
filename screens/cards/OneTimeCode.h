// One-time code fields on the card view: the code a stored seed shows at a
// moment of the device's UTC clock, and what a seed typed into the editor
// becomes (a seed, text, or a refusal with its reason).
#pragma once

#include <cstdint>
#include <string>

#include "otp/TotpSeed.h"

namespace cards {

struct ShownCode {
    std::u16string grouped;  // for reading: "123 456", "1234 5678"
    std::u16string digits;   // as a sign-in page takes it: "123456"
    int secondsLeft = 0;     // until the next code, 1 to the seed's period
    // The code is a secret for its period: wiped with the object.
    ~ShownCode();
};

// The device clock's UTC seconds since 1970.
int64_t DeviceUtcSeconds();

// The code of `link` (a stored seed's link) at utcSeconds; false (out
// untouched) when the link is not a time-based seed.
bool CodeAt(const std::u16string& link, int64_t utcSeconds, ShownCode* out);

// What a value typed into a one-time code field becomes.
struct SeedEntry {
    enum Kind {
        kSeed,     // a time-based seed: stored as `link`, the canonical link
        kText,     // a counter-based seed or another scheme's link, or nothing:
                   // kept as plain text (type 0)
        kRefused,  // not taken; `reason` names the string that says why
    };
    Kind kind = kRefused;
    std::u16string link;
    const char* reason = nullptr;
    ~SeedEntry();
};
SeedEntry CheckSeedEntry(const std::u16string& typed);

// The string key of the message for a refused seed; null for kNone and
// kNotTimeBased, which are not refusals.
const char* SeedProblemKey(otp::SeedProblem problem);

}  // namespace cards
