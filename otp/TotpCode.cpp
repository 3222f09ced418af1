/*
 * Turns a seed and a UTC time into the decimal code shown for it. The time is cut into whole
 * periods, and the count is written big-endian into an 8-byte message. That message is signed with
 * an HMAC under the seed's secret and hash through Nettle, then cut down by dynamic truncation to
 * the seed's number of digits. HmacOf picks the Nettle functions for the hash, and the Hmac
 * template runs them on a stack context that it wipes afterwards.
 */
#include "otp/TotpCode.h"

#include <nettle/hmac.h>

#include "secure/Wipe.h"

namespace otp {

namespace {

// Each instantiation binds one hash's Nettle context type to its set-key, update and digest
// functions; out must hold DigestSize bytes, and the returned size tells the caller how many were
// written.
template <typename Context, auto SetKey, auto Update, auto Digest, size_t DigestSize>
size_t Hmac(const TotpSeed& seed, const uint8_t (&message)[8], uint8_t* out) {
    Context context;
    SetKey(&context, seed.SecretSize(), seed.Secret());
    Update(&context, sizeof(message), message);
    Digest(&context, DigestSize, out);
    // The context holds keyed states derived from the secret, so it is wiped before the frame is
    // left.
    secure::Wipe(&context, sizeof(context));
    return DigestSize;
}

size_t HmacOf(const TotpSeed& seed, const uint8_t (&message)[8], uint8_t* out) {
    switch (seed.GetHash()) {
        case Hash::kSha1:
            return Hmac<hmac_sha1_ctx, hmac_sha1_set_key, hmac_sha1_update, hmac_sha1_digest,
                        SHA1_DIGEST_SIZE>(seed, message, out);
        case Hash::kSha256:
            return Hmac<hmac_sha256_ctx, hmac_sha256_set_key, hmac_sha256_update,
                        hmac_sha256_digest, SHA256_DIGEST_SIZE>(seed, message, out);
        case Hash::kSha512:
            return Hmac<hmac_sha512_ctx, hmac_sha512_set_key, hmac_sha512_update,
                        hmac_sha512_digest, SHA512_DIGEST_SIZE>(seed, message, out);
    }
    return 0;
}

uint64_t PeriodsSince1970(uint32_t period, int64_t utcSeconds) {
    return utcSeconds < 0 ? 0 : static_cast<uint64_t>(utcSeconds) / period;
}

}  // namespace

uint32_t SecondsLeft(uint32_t period, int64_t utcSeconds) {
    if (period == 0)
        return 0;
    // Example with period 30: at 59 s, into is 29 and 1 second is left; at exactly 60 s, into is 0
    // and a full 30 is returned, so a nonzero period never gives 0.
    const uint64_t into = utcSeconds < 0 ? 0 : static_cast<uint64_t>(utcSeconds) % period;
    return static_cast<uint32_t>(period - into);
}

TotpCode ComputeTotp(const TotpSeed& seed, int64_t utcSeconds) {
    TotpCode code;
    if (!seed.HasSecret() || seed.Period() == 0)
        return code;
    uint64_t counter = PeriodsSince1970(seed.Period(), utcSeconds);
    uint8_t message[8];
    // The lowest counter byte lands in message[7], so counter 1 becomes seven zero bytes followed
    // by 01.
    for (int i = 7; i >= 0; --i, counter >>= 8)
        message[i] = static_cast<uint8_t>(counter);

    // Sized for the largest digest, so one buffer serves all three hashes.
    uint8_t digest[SHA512_DIGEST_SIZE];
    const size_t size = HmacOf(seed, message, digest);
    // Dynamic truncation: the last byte's low bits pick four bytes, read as a
    // 31-bit number whose low decimal digits are the code.
    const size_t offset = digest[size - 1] & 0x0F;
    uint32_t number = (static_cast<uint32_t>(digest[offset] & 0x7F) << 24) |
                      (static_cast<uint32_t>(digest[offset + 1]) << 16) |
                      (static_cast<uint32_t>(digest[offset + 2]) << 8) | digest[offset + 3];
    secure::Wipe(digest, sizeof(digest));

    code.digits = seed.Digits();
    // Fills from the right: with 6 digits, 1234567 gives "234567" and 42 gives "000042".
    for (int i = code.digits - 1; i >= 0; --i, number /= 10)
        code.text[i] = static_cast<char>('0' + number % 10);
    code.secondsLeft = SecondsLeft(seed.Period(), utcSeconds);
    return code;
}

}  // namespace otp
