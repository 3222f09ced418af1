/*
 * Wraps libsodium's generic hash as an unkeyed BLAKE2b digest with a 16-byte result. Adding or
 * finishing before any start starts the digest first, so finishing right away gives the digest of
 * empty input. Finishing writes the result, wipes the state and clears started_, so the next add
 * begins a new digest.
 */
#include "crypt/Blake2bDigest.h"

namespace cryptlib {

Blake2bDigest::Blake2bDigest() {
    sodium_memzero(&state_, sizeof state_);
}

Blake2bDigest::~Blake2bDigest() {
    sodium_memzero(&state_, sizeof state_);
}

int32_t Blake2bDigest::DigestStart(const uint8_t*, uint8_t*) {
    crypto_generichash_init(&state_, nullptr, 0, kResultSize);
    started_ = true;
    return kCryptOk;
}

int32_t Blake2bDigest::DigestAdd(const void* data, int32_t length) {
    if (length < 0)
        return kCryptBadLength;
    if (!started_)
        DigestStart(nullptr, nullptr);
    crypto_generichash_update(&state_, static_cast<const unsigned char*>(data),
                              static_cast<unsigned long long>(length));
    return kCryptOk;
}

int32_t Blake2bDigest::DigestFinish(uint8_t* result) {
    if (!started_)
        DigestStart(nullptr, nullptr);
    crypto_generichash_final(&state_, result, kResultSize);
    sodium_memzero(&state_, sizeof state_);
    started_ = false;
    return kCryptOk;
}

}  // namespace cryptlib
