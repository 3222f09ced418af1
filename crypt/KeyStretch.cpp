#include "crypt/KeyStretch.h"

#include <sodium.h>

#include <atomic>

#include "crypt/CryptTesting.h"

namespace cryptlib {
namespace {
std::atomic<bool> gCheapStretch{false};
}  // namespace

bool StretchKey(const uint8_t* key, size_t length, uint8_t* out) {
    const bool cheap = gCheapStretch.load(std::memory_order_relaxed);
    return crypto_pwhash(out, kStretchedKeyLength, reinterpret_cast<const char*>(key), length,
                         reinterpret_cast<const unsigned char*>(kStretchSalt),
                         cheap ? kCheapOpsLimit : kStretchOpsLimit,
                         cheap ? kCheapMemLimit : kStretchMemLimit,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

}  // namespace cryptlib

extern "C" void CryptUseCheapStretchForTesting(int enable) {
    cryptlib::gCheapStretch.store(enable != 0, std::memory_order_relaxed);
}
