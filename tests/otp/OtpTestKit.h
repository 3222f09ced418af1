// Small helpers of the one-time code tests: base32 and hex of test secrets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "otp/TotpSeed.h"

namespace otp::testkit {

// Unpadded base32: each byte shifts 8 bits into bits and every full 5 bits emit one symbol, with a
// 1 to 4 bit leftover shifted left to fill a final symbol. Ten bytes make 80 bits and exactly 16
// symbols.
inline std::string Base32(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char byte : bytes) {
        // count never exceeds 12, so the bits still needed always sit in the low end of the 32-bit
        // accumulator.
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 5) {
            count -= 5;
            out += kAlphabet[(bits >> count) & 31];
        }
    }
    if (count > 0)
        out += kAlphabet[(bits << (5 - count)) & 31];
    return out;
}

// Lower-case hex, high nibble first, two characters per byte.
inline std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

inline std::string SecretHex(const TotpSeed& seed) {
    return Hex({reinterpret_cast<const char*>(seed.Secret()), seed.SecretSize()});
}

// Each char becomes one char16_t unchanged, so only ASCII text keeps its characters.
inline std::u16string Widen(std::string_view ascii) {
    return {ascii.begin(), ascii.end()};
}

}  // namespace otp::testkit
