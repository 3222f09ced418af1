/*
 * Runs Argon2id through libsodium for two C exports. CryptStretchPassword uses the caller's salt
 * and cost, and CryptStretchLegacyKey uses the fixed salt and cost of the first key scheme. Both
 * go through Stretch, which refuses any cost outside libsodium's bounds. Both exports zero their
 * output when the stretch fails. Under CRYPT_TESTING, three atomics shared with the testing
 * exports count runs, swap the legacy cost for libsodium's minimum, and make the next runs fail.
 */
#include "crypt/KeyStretch.h"

#include <sodium.h>

#include "crypt/Crypt.h"

#if defined(CRYPT_TESTING)
#include <atomic>

#include "crypt/CryptTesting.h"
#endif

namespace cryptlib {

#if defined(CRYPT_TESTING)
namespace {
// Counts every Stretch call, including the ones that are made to fail.
std::atomic<uint64_t> gStretches{0};
// While set, CryptStretchLegacyKey uses one pass and libsodium's least memory in place of
// kLegacyPasses and kLegacyMemoryBytes.
std::atomic<bool> gCheapLegacy{false};
// Number of coming Stretch calls that return false before any work is done.
std::atomic<int> gFailing{0};
}  // namespace
#endif

bool Stretch(const uint8_t* input, size_t length, const uint8_t* salt, unsigned long long passes,
             size_t memoryBytes, uint8_t* out) {
#if defined(CRYPT_TESTING)
    // Counted before the injected failure, so a failed run still shows in
    // CryptTestingStretchCount.
    gStretches.fetch_add(1, std::memory_order_relaxed);
    if (gFailing.load(std::memory_order_relaxed) > 0) {
        gFailing.fetch_sub(1, std::memory_order_relaxed);
        return false;  // as crypto_pwhash does when it cannot get its memory
    }
#endif
    // Cost is checked here, so an out-of-range value from a file header gives false rather than a
    // libsodium error.
    if (passes < crypto_pwhash_OPSLIMIT_MIN || passes > crypto_pwhash_OPSLIMIT_MAX ||
        memoryBytes < crypto_pwhash_MEMLIMIT_MIN || memoryBytes > crypto_pwhash_MEMLIMIT_MAX) {
        return false;
    }
    // libsodium reads the password as bytes; an empty one is valid.
    static const char kNothing = 0;
    // Points at a static byte when length is 0, because the caller may pass a null input with
    // length 0.
    const char* password = length == 0 ? &kNothing : reinterpret_cast<const char*>(input);
    return crypto_pwhash(out, kStretchedKeyLength, password, length, salt, passes, memoryBytes,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

}  // namespace cryptlib

extern "C" int32_t CryptStretchPassword(const uint8_t* password, int32_t length,
                                        const uint8_t* salt, uint32_t passes, uint32_t memoryKiB,
                                        uint8_t* keyMaterial) {
    // A null password is accepted only with length 0, and a negative length is refused before the
    // size_t cast below.
    if (sodium_init() < 0 || length < 0 || (password == nullptr && length > 0) || salt == nullptr ||
        keyMaterial == nullptr) {
        return kCryptFailed;
    }
    const bool ok = cryptlib::Stretch(password, static_cast<size_t>(length), salt, passes,
                                      size_t{memoryKiB} * 1024, keyMaterial);
    // Zeroed so that the caller never keeps a partly written key after a failure.
    if (!ok)
        sodium_memzero(keyMaterial, cryptlib::kStretchedKeyLength);
    return ok ? kCryptOk : kCryptFailed;
}

extern "C" int32_t CryptStretchLegacyKey(const uint8_t* key, uint8_t* stretched) {
    if (sodium_init() < 0 || key == nullptr || stretched == nullptr)
        return kCryptFailed;
    unsigned long long passes = cryptlib::kLegacyPasses;
    size_t memory = cryptlib::kLegacyMemoryBytes;
#if defined(CRYPT_TESTING)
    if (cryptlib::gCheapLegacy.load(std::memory_order_relaxed)) {
        passes = 1;
        memory = crypto_pwhash_MEMLIMIT_MIN;
    }
#endif
    // Reads kStretchedKeyLength bytes of key, so the caller must supply a full 56-byte buffer;
    // crypto_pwhash reads 16 bytes of kLegacySalt, leaving out its terminator.
    const bool ok = cryptlib::Stretch(key, cryptlib::kStretchedKeyLength,
                                      reinterpret_cast<const uint8_t*>(cryptlib::kLegacySalt),
                                      passes, memory, stretched);
    if (!ok)
        sodium_memzero(stretched, cryptlib::kStretchedKeyLength);
    return ok ? kCryptOk : kCryptFailed;
}

#if defined(CRYPT_TESTING)
extern "C" uint64_t CryptTestingStretchCount() {
    return cryptlib::gStretches.load(std::memory_order_relaxed);
}

extern "C" void CryptTestingUseCheapLegacyStretch(int enable) {
    cryptlib::gCheapLegacy.store(enable != 0, std::memory_order_relaxed);
}

extern "C" void CryptTestingFailStretches(int count) {
    cryptlib::gFailing.store(count, std::memory_order_relaxed);
}
#endif
