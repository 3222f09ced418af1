#include "otp/Base32.h"

#include <cstdint>
#include <utility>

#include "otp/Text.h"
#include "secure/Wipe.h"

namespace otp {

namespace {

int Base32Value(char16_t c) {
    c = AsciiLower(c);
    if (c >= u'a' && c <= u'z')
        return c - u'a';
    if (c >= u'2' && c <= u'7')
        return c - u'2' + 26;
    return -1;
}

}  // namespace

SeedProblem DecodeBase32Secret(std::u16string_view text, secure::SecureBuffer& out) {
    // First pass: check every character and count the symbols.
    size_t symbols = 0;
    bool padding = false;
    for (char16_t c : text) {
        if (IsBlank(c))
            continue;
        if (c == u'=') {
            padding = true;
        } else if (padding || Base32Value(c) < 0) {
            return SeedProblem::kBadSecret;  // a symbol after padding, or not base32
        } else {
            ++symbols;
        }
    }
    // 1, 3 or 6 symbols past a whole group of 8 hold no whole byte of their own:
    // no encoder writes them.
    const size_t rest = symbols % 8;
    if (symbols == 0 || rest == 1 || rest == 3 || rest == 6)
        return SeedProblem::kBadSecret;
    const size_t bytes = symbols * 5 / 8;
    if (bytes < kMinSecretBytes)
        return SeedProblem::kSecretTooShort;
    if (bytes > kMaxSecretBytes)
        return SeedProblem::kSecretTooLong;

    secure::SecureBuffer decoded;
    if (!decoded.Allocate(bytes))
        return SeedProblem::kOutOfMemory;
    uint32_t bits = 0;
    int bitCount = 0;
    size_t written = 0;
    for (char16_t c : text) {
        if (IsBlank(c) || c == u'=')
            continue;
        bits = (bits << 5) | static_cast<uint32_t>(Base32Value(c));
        bitCount += 5;
        if (bitCount >= 8) {
            bitCount -= 8;
            decoded.data()[written++] = static_cast<uint8_t>(bits >> bitCount);
            bits &= (1u << bitCount) - 1;
        }
    }
    secure::Wipe(&bits, sizeof(bits));
    out = std::move(decoded);
    return SeedProblem::kNone;
}

}  // namespace otp
