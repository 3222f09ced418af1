/*
 * Turns a password into a key-encryption key and wraps or unwraps the data key with it under the
 * header's key scheme. ReadKeyScheme and WriteKeyScheme move the scheme between a KeyScheme and
 * the header's key fields, where all zero means scheme 1. KeyChecksum covers those fields and the
 * key blob. DeriveKey makes the key-encryption key, and WrapKey and UnwrapKey encipher the data
 * key with its check value in CBC under it. Each cipher operation ends by clearing the cipher's
 * key, and intermediate material is wiped.
 */
#include "arkstore/crypto/KeyWrap.h"

#include <sodium.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "crypt/Crypt.h"
#include "secure/Wipe.h"

namespace ark {
namespace {

constexpr char kEmptyPassword[] = "Pq7!vW2$kR9&mT4*xZ6";  // 19 characters + NUL = 20 bytes
constexpr char kPattern[] = "Hy3^bN6+uG1-cX5e";           // 16 characters + NUL = 17 bytes
constexpr char kKeyIv[] = "r8#Kq2!W";                     // 8 bytes used
constexpr uint8_t kMarker[2] = {'A', 'K'};

// Every wrap uses this same fixed IV; it is set after SetSchemeKey in each caller.
void SetCbc(CAlgorithm* cipher) {
    cipher->SetIv(reinterpret_cast<const uint8_t*>(kKeyIv));
    cipher->mode = kCryptModeCbc;
}

// The password as UTF-16 LE bytes without the terminator; the stand-in
// for the empty password. Scheme 1 keeps only the first 56 bytes.
std::vector<uint8_t> PasswordBytes(const char16_t* password, size_t limit) {
    std::vector<uint8_t> bytes;
    // Characters are taken while fewer than limit bytes are collected, each adding its low then
    // high byte.
    for (size_t i = 0; password[i] != 0 && bytes.size() < limit; ++i) {
        bytes.push_back(static_cast<uint8_t>(password[i] & 0xFF));
        bytes.push_back(static_cast<uint8_t>(password[i] >> 8));
    }
    // An empty password is replaced by fixed bytes, its NUL included, so stretching always gets
    // non-empty input.
    if (bytes.empty())
        bytes.assign(kEmptyPassword, kEmptyPassword + sizeof kEmptyPassword);
    return bytes;
}

}  // namespace

void Wipe(void* data, size_t length) {
    secure::Wipe(data, length);
}

// The cost is not checked here; callers use CostAllowed first, since ReadKeyScheme refuses a
// header whose cost is out of range.
KeyScheme NewKeyScheme(uint32_t passes, uint32_t memoryKiB) {
    KeyScheme scheme;
    scheme.version = kSchemeCurrent;
    randombytes_buf(scheme.salt, sizeof scheme.salt);
    scheme.passes = passes;
    scheme.memoryKiB = memoryKiB;
    return scheme;
}

bool CostAllowed(uint32_t passes, uint32_t memoryKiB) {
    return passes >= 1 && passes <= kMaxPasses && memoryKiB >= kMinMemoryKiB &&
           memoryKiB <= kMaxMemoryKiB;
}

bool ReadKeyScheme(const DatabaseHeader& header, KeyScheme* scheme) {
    *scheme = KeyScheme{};
    // The key fields run from schemeMarker up to keyChecksum; they are treated as raw bytes.
    const uint8_t* fields = reinterpret_cast<const uint8_t*>(&header.schemeMarker);
    const size_t length =
        offsetof(DatabaseHeader, keyChecksum) - offsetof(DatabaseHeader, schemeMarker);
    bool allZero = true;
    for (size_t i = 0; i < length; ++i)
        allZero = allZero && fields[i] == 0;
    // A header with no scheme fields at all is a scheme-1 database; the default KeyScheme is
    // returned for it.
    if (allZero)
        return true;  // scheme 1
    // Any partly filled or unknown set of fields is refused, not read as scheme 1.
    if (std::memcmp(header.schemeMarker, kMarker, sizeof kMarker) != 0 ||
        header.keyScheme != kSchemeCurrent || header.stretchLanes != 1 ||
        header.stretchAlgorithm != kAlgorithmArgon2id13 ||
        !CostAllowed(header.stretchPasses, header.stretchMemoryKiB)) {
        return false;
    }
    scheme->version = kSchemeCurrent;
    std::memcpy(scheme->salt, header.salt, sizeof scheme->salt);
    scheme->passes = header.stretchPasses;
    scheme->memoryKiB = header.stretchMemoryKiB;
    return true;
}

void WriteKeyScheme(const KeyScheme& scheme, DatabaseHeader* header) {
    // keyFlags is kept across the clear, so the pending-switch flag survives a rewrite of the
    // scheme.
    const uint16_t keyFlags = header->keyFlags;
    std::memset(header->schemeMarker, 0,
                offsetof(DatabaseHeader, keyChecksum) - offsetof(DatabaseHeader, schemeMarker));
    header->keyFlags = keyFlags;
    // For scheme 1 the fields are left all zero, which ReadKeyScheme reads back as scheme 1.
    if (scheme.version != kSchemeCurrent)
        return;
    std::memcpy(header->schemeMarker, kMarker, sizeof kMarker);
    header->keyScheme = kSchemeCurrent;
    std::memcpy(header->salt, scheme.salt, sizeof header->salt);
    header->stretchPasses = scheme.passes;
    header->stretchMemoryKiB = scheme.memoryKiB;
    header->stretchLanes = 1;
    header->stretchAlgorithm = kAlgorithmArgon2id13;
}

void KeyChecksum(const DatabaseHeader& header, uint8_t out[kKeyChecksumSize]) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, kKeyChecksumSize);
    // Unkeyed BLAKE2b over the scheme fields and the key blob, so damage to them can be told apart
    // from a wrong password.
    crypto_generichash_update(
        &state, reinterpret_cast<const uint8_t*>(&header.schemeMarker),
        offsetof(DatabaseHeader, keyChecksum) - offsetof(DatabaseHeader, schemeMarker));
    crypto_generichash_update(&state, header.keyBlob, sizeof header.keyBlob);
    crypto_generichash_final(&state, out, kKeyChecksumSize);
}

void RepeatFill(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                size_t destinationLength) {
    size_t i = 0;
    while (i < destinationLength) {
        // The source is repeated with a zero byte after each copy: source "ab" into 7 bytes gives
        // a b 0 a b 0 a. With an empty source the destination becomes all zero.
        for (size_t j = 0; j < sourceLength && i < destinationLength; ++j) {
            destination[i++] = source[j];
        }
        if (i < destinationLength)
            destination[i++] = 0;
    }
}

bool SetSchemeKey(CAlgorithm* cipher, const KeyScheme& scheme, const uint8_t key[kKeySize]) {
    // The current scheme uses the key as given; scheme 1 first passes it through the legacy
    // stretch, and the stretched copy is wiped.
    if (scheme.version == kSchemeCurrent)
        return cipher->SetKey(key) == kCryptOk;
    uint8_t stretched[kKeySize];
    bool ok =
        CryptStretchLegacyKey(key, stretched) == kCryptOk && cipher->SetKey(stretched) == kCryptOk;
    Wipe(stretched, sizeof stretched);
    return ok;
}

bool DeriveKey(CAlgorithm* keyCipher, const KeyScheme& scheme, const char16_t* password,
               uint8_t kek[kKeySize]) {
    const bool first = scheme.version != kSchemeCurrent;
    // Scheme 1 caps the password bytes at the key size; the current scheme passes them whole to
    // Argon2id with the salt and cost.
    std::vector<uint8_t> bytes = PasswordBytes(password, first ? kKeySize : SIZE_MAX);
    uint8_t material[kKeySize];
    bool ok = true;
    if (first) {
        RepeatFill(bytes.data(), bytes.size(), material, kKeySize);
    } else {
        // The size check keeps the cast to int32_t from wrapping.
        ok = bytes.size() <= INT32_MAX &&
             CryptStretchPassword(bytes.data(), static_cast<int32_t>(bytes.size()), scheme.salt,
                                  scheme.passes, scheme.memoryKiB, material) == kCryptOk;
    }
    Wipe(bytes.data(), bytes.size());
    // The key-encryption key is a fixed pattern enciphered under the password material, so it
    // depends only on the password and the scheme.
    RepeatFill(reinterpret_cast<const uint8_t*>(kPattern), sizeof kPattern, kek, kKeySize);
    ok = ok && SetSchemeKey(keyCipher, scheme, material);
    SetCbc(keyCipher);
    ok = ok && keyCipher->Encrypt(kek, kKeySize) == kCryptOk;
    Wipe(material, sizeof material);
    keyCipher->ClearKey();
    // On failure the half-made key is wiped, so the caller never gets a partial key.
    if (!ok)
        Wipe(kek, kKeySize);
    return ok;
}

void KeyDigest(CAlgorithm* digest, const uint8_t dataKey[kKeySize], uint8_t check[kCheckSize]) {
    uint8_t filled[64];
    // 64 bytes of the data key, repeated with zero separators, are fed to the digest, which leaves
    // its result in check.
    RepeatFill(dataKey, kKeySize, filled, sizeof filled);
    digest->DigestStart(dataKey, check);
    digest->DigestAdd(filled, sizeof filled);
    digest->DigestFinish(check);
    Wipe(filled, sizeof filled);
}

bool WrapKey(CAlgorithm* keyCipher, const KeyScheme& scheme, const uint8_t kek[kKeySize],
             const uint8_t dataKey[kKeySize], const uint8_t check[kCheckSize],
             uint8_t blob[kKeySize + kCheckSize]) {
    // The blob is the data key followed by its check value, enciphered together in place.
    std::memcpy(blob, dataKey, kKeySize);
    std::memcpy(blob + kKeySize, check, kCheckSize);
    bool ok = SetSchemeKey(keyCipher, scheme, kek);
    SetCbc(keyCipher);
    ok = ok && keyCipher->Encrypt(blob, kKeySize + kCheckSize) == kCryptOk;
    keyCipher->ClearKey();
    return ok;
}

bool UnwrapKey(CAlgorithm* keyCipher, const KeyScheme& scheme, const uint8_t kek[kKeySize],
               const uint8_t blob[kKeySize + kCheckSize], uint8_t dataKey[kKeySize],
               uint8_t check[kCheckSize]) {
    uint8_t clear[kKeySize + kCheckSize];
    bool ok = SetSchemeKey(keyCipher, scheme, kek);
    SetCbc(keyCipher);
    // The outputs are copied even when decryption failed. true means only that the cipher steps
    // succeeded; whether the password was right shows in the returned check value.
    ok = ok && keyCipher->DecryptTo(blob, clear, sizeof clear) == kCryptOk;
    std::memcpy(dataKey, clear, kKeySize);
    std::memcpy(check, clear + kKeySize, kCheckSize);
    Wipe(clear, sizeof clear);
    keyCipher->ClearKey();
    return ok;
}

}  // namespace ark
