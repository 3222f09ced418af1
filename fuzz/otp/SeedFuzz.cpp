// Seed texts from arbitrary bytes. The first byte picks how the rest becomes
// UTF-16: one unit per byte (links and secrets are mostly ASCII, so the
// fuzzer finds their structure fast), or two bytes per unit (any text,
// unpaired surrogates included). A seed that is taken must be within every
// limit and give a code of its digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "otp/TotpCode.h"

namespace {

bool HasControl(const std::u16string& text) {
    for (char16_t c : text) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return true;
    }
    return false;
}

void Check(const otp::TotpSeed& seed) {
    if (!seed.HasSecret() || seed.SecretSize() < otp::kMinSecretBytes ||
        seed.SecretSize() > otp::kMaxSecretBytes || seed.Digits() < otp::kMinDigits ||
        seed.Digits() > otp::kMaxDigits || seed.Period() < otp::kMinPeriod ||
        seed.Period() > otp::kMaxPeriod || HasControl(seed.Issuer()) || HasControl(seed.Account()))
        std::abort();
    const otp::TotpCode code = otp::ComputeTotp(seed, 1700000000);
    if (code.digits != seed.Digits() || code.secondsLeft < 1 || code.secondsLeft > seed.Period())
        std::abort();
    for (char c : code.Text()) {
        if (c < '0' || c > '9')
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::u16string text;
    if (data[0] % 2 == 0) {
        text.assign(data + 1, data + size);
    } else {
        for (size_t i = 1; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    otp::TotpSeed seed;
    const otp::SeedProblem problem = otp::TotpSeed::Parse(text, seed);
    if (problem == otp::SeedProblem::kNone)
        Check(seed);
    else if (seed.HasSecret())
        std::abort();
    return 0;
}
