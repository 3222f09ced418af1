// A time-based one-time code seed: the shared secret of a two-step sign-in
// and how its codes are made (hash, digits, period), with the issuer and
// account it names. README.md beside this file lists what is accepted.
//
// The secret lives in guarded, locked memory (secure::SecureBuffer), wiped
// when the seed ends or is moved over; every intermediate copy the parser
// makes of the entered text is wiped too. The text passed in stays the
// caller's to wipe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "secure/SecureBuffer.h"

namespace otp {

enum class Hash : uint8_t { kSha1, kSha256, kSha512 };

// Why a text was not taken as a time-based seed. kNotTimeBased is not an
// error of the text: a counter-based seed or another scheme's link, which
// the caller keeps as plain text.
enum class SeedProblem : uint8_t {
    kNone,
    kEmpty,              // nothing but blanks
    kNotTimeBased,       // otpauth://hotp/..., or a link of another scheme
    kMalformedUri,       // an otpauth link that does not parse (bad %-escape, no type)
    kBadLabel,           // the label or issuer is not text (bad UTF-8, control characters)
    kNoSecret,           // an otpauth link without a secret
    kBadSecret,          // the secret is not base32
    kSecretTooShort,     // fewer than kMinSecretBytes
    kSecretTooLong,      // more than kMaxSecretBytes
    kBadAlgorithm,       // not SHA1, SHA256 or SHA512
    kBadDigits,          // not 6, 7 or 8
    kBadPeriod,          // not 1 to 300 seconds
    kRepeatedParameter,  // a parameter given twice in a link
    kOutOfMemory,        // the guarded memory for the secret could not be had
};

constexpr size_t kMinSecretBytes = 10;
constexpr size_t kMaxSecretBytes = 256;
constexpr int kMinDigits = 6;
constexpr int kMaxDigits = 8;
constexpr uint32_t kMinPeriod = 1;
constexpr uint32_t kMaxPeriod = 300;

class TotpSeed {
public:
    TotpSeed() = default;
    TotpSeed(TotpSeed&&) = default;
    TotpSeed& operator=(TotpSeed&&) = default;
    TotpSeed(const TotpSeed&) = delete;
    TotpSeed& operator=(const TotpSeed&) = delete;

    // Reads an otpauth://totp/ link or a bare base32 secret. On kNone the
    // seed is replaced; on any other result it is left as it was.
    static SeedProblem Parse(std::u16string_view text, TotpSeed& seed);

    // What Parse fills in; also the defaults of a link that leaves them out.
    struct Parts {
        secure::SecureBuffer secret;
        Hash hash = Hash::kSha1;
        int digits = 6;
        uint32_t period = 30;
        std::u16string issuer;
        std::u16string account;
    };

    // False for a default-made seed (no secret).
    bool HasSecret() const { return static_cast<bool>(parts_.secret); }
    const uint8_t* Secret() const { return parts_.secret.data(); }
    size_t SecretSize() const { return parts_.secret.size(); }

    Hash GetHash() const { return parts_.hash; }
    int Digits() const { return parts_.digits; }
    uint32_t Period() const { return parts_.period; }
    // Both may be empty; a bare secret names neither.
    const std::u16string& Issuer() const { return parts_.issuer; }
    const std::u16string& Account() const { return parts_.account; }

private:
    Parts parts_;
};

}  // namespace otp
