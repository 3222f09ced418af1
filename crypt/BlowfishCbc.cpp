/*
 * Blowfish in CBC mode over nettle, with the key schedule kept in libsodium's guarded memory.
 * SetKey replaces any earlier key, and SetIv stores a vector that every encipher and decipher call
 * starts from anew. Each of those calls must first pass Check, which tests the length, the mode
 * and the key.
 */
#include "crypt/BlowfishCbc.h"

#include <nettle/cbc.h>
#include <sodium.h>

#include <cstring>

namespace cryptlib {

BlowfishCbc::BlowfishCbc() : ctx_(static_cast<blowfish_ctx*>(sodium_malloc(sizeof(blowfish_ctx)))) {
    if (ctx_ != nullptr)
        sodium_memzero(ctx_, sizeof *ctx_);
}

BlowfishCbc::~BlowfishCbc() {
    if (ctx_ != nullptr)
        sodium_free(ctx_);  // wipes
}

int32_t BlowfishCbc::SetKey(const uint8_t* key) {
    // Clearing first wipes the earlier schedule and resets hasKey_ before the new key is set.
    ClearKey();
    // The key is used as given: the engine stretches the password itself.
    // nettle reports Blowfish's rare "weak" keys (S-box collisions) but keys
    // them all the same; they only matter against reduced-round variants, and
    // the format has to accept any random or derived key.
    (void)blowfish_set_key(ctx_, kKeyLength, key);
    hasKey_ = true;
    return kCryptOk;
}

int32_t BlowfishCbc::GenerateKey(uint8_t* key) {
    randombytes_buf(key, kKeyLength);
    return kCryptOk;
}

int32_t BlowfishCbc::SetIv(const uint8_t* iv) {
    std::memcpy(iv_, iv, kBlockSize);
    return kCryptOk;
}

int32_t BlowfishCbc::ClearKey() {
    sodium_memzero(ctx_, sizeof *ctx_);
    hasKey_ = false;
    return kCryptOk;
}

// The tests run in this order, so a bad length is reported before a wrong mode or a missing key; a
// length of 0 passes.
int32_t BlowfishCbc::Check(int32_t length) const {
    if (length < 0 || length % kBlockSize != 0)
        return kCryptBadLength;
    if (mode != kCryptModeCbc)
        return kCryptBadMode;
    if (!hasKey_)
        return kCryptNoKey;
    return kCryptOk;
}

int32_t BlowfishCbc::EncryptTo(const void* src, void* dst, int32_t length) {
    if (int32_t r = Check(length))
        return r;
    // Chaining runs on a copy, so iv_ keeps the SetIv vector and the next call starts from it
    // again.
    uint8_t iv[kBlockSize];
    std::memcpy(iv, iv_, kBlockSize);
    cbc_encrypt(ctx_, reinterpret_cast<nettle_cipher_func*>(&blowfish_encrypt), kBlockSize, iv,
                static_cast<size_t>(length), static_cast<uint8_t*>(dst),
                static_cast<const uint8_t*>(src));
    return kCryptOk;
}

int32_t BlowfishCbc::Encrypt(void* buffer, int32_t length) {
    return EncryptTo(buffer, buffer, length);
}

int32_t BlowfishCbc::DecryptTo(const void* src, void* dst, int32_t length) {
    if (int32_t r = Check(length))
        return r;
    uint8_t iv[kBlockSize];
    std::memcpy(iv, iv_, kBlockSize);
    // The input is moved into dst first and deciphered there in place, so src is left unchanged.
    if (src != dst && length > 0) {
        std::memmove(dst, src, static_cast<size_t>(length));
    }
    cbc_decrypt(ctx_, reinterpret_cast<nettle_cipher_func*>(&blowfish_decrypt), kBlockSize, iv,
                static_cast<size_t>(length), static_cast<uint8_t*>(dst),
                static_cast<const uint8_t*>(dst));
    return kCryptOk;
}

int32_t BlowfishCbc::Decrypt(void* buffer, int32_t length) {
    return DecryptTo(buffer, buffer, length);
}

}  // namespace cryptlib
