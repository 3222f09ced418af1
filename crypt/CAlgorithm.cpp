/*
 * Gives each CAlgorithm operation a default that refuses: kCryptUnsupported, or 0 for the size
 * queries and HasKey. Subclasses override only the slots they serve. It also implements the
 * factory, which initialises libsodium and builds one of the two algorithms.
 */
#include <sodium.h>

#include <new>

#include "crypt/Blake2bDigest.h"
#include "crypt/BlowfishCbc.h"
#include "crypt/Crypt.h"

CAlgorithm::~CAlgorithm() = default;

int32_t CAlgorithm::DigestStart(const uint8_t*, uint8_t*) {
    return kCryptUnsupported;
}
int32_t CAlgorithm::DigestFinish(uint8_t*) {
    return kCryptUnsupported;
}
int32_t CAlgorithm::DigestAdd(const void*, int32_t) {
    return kCryptUnsupported;
}
int32_t CAlgorithm::SetKey(const uint8_t*) {
    return kCryptUnsupported;
}
int32_t CAlgorithm::GenerateKey(uint8_t*) {
    return kCryptUnsupported;
}
int32_t CAlgorithm::GetKeyLength() const {
    return 0;
}
int32_t CAlgorithm::SetIv(const uint8_t*) {
    return kCryptUnsupported;
}
int32_t CAlgorithm::GetBlockSize() const {
    return 0;
}
int32_t CAlgorithm::GetResultSize() const {
    return 0;
}
int32_t CAlgorithm::ClearKey() {
    return kCryptUnsupported;
}
int32_t CAlgorithm::HasKey() const {
    return 0;
}
int32_t CAlgorithm::EncryptTo(const void*, void*, int32_t) {
    return kCryptUnsupported;
}
int32_t CAlgorithm::Encrypt(void*, int32_t) {
    return kCryptUnsupported;
}
int32_t CAlgorithm::DecryptTo(const void*, void*, int32_t) {
    return kCryptUnsupported;
}
int32_t CAlgorithm::Decrypt(void*, int32_t) {
    return kCryptUnsupported;
}

extern "C" CAlgorithm* CreateCryptAlgorithm(int algorithm, int variant, int keyLength) {
    // sodium_init returns a negative value only on failure; every algorithm here requires variant
    // 1.
    if (sodium_init() < 0 || variant != 1)
        return nullptr;
    if (algorithm == 1 && keyLength == cryptlib::BlowfishCbc::kKeyLength) {
        auto* cipher = new (std::nothrow) cryptlib::BlowfishCbc();
        // A Blowfish whose guarded memory could not be allocated is deleted, so the caller gets
        // null rather than an object without a key schedule.
        if (cipher != nullptr && !cipher->Valid()) {
            delete cipher;
            cipher = nullptr;
        }
        return cipher;
    }
    // A digest takes no key, so only a keyLength of 0 is accepted.
    if (algorithm == 3 && keyLength == 0) {
        return new (std::nothrow) cryptlib::Blake2bDigest();
    }
    return nullptr;
}
