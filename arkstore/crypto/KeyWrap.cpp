#include "arkstore/crypto/KeyWrap.h"

#include <sodium.h>

#include <cstring>

#include "crypt/Crypt.h"

namespace ark {
namespace {

constexpr char kEmptyPassword[] = "Pq7!vW2$kR9&mT4*xZ6";  // 19 characters + NUL = 20 bytes
constexpr char kPattern[] = "Hy3^bN6+uG1-cX5e";           // 16 characters + NUL = 17 bytes
constexpr char kKeyIv[] = "r8#Kq2!W";                     // 8 bytes used

void SetCbc(CAlgorithm* cipher) {
    cipher->SetIv(reinterpret_cast<const uint8_t*>(kKeyIv));
    cipher->mode = kCryptModeCbc;
}

}  // namespace

void Wipe(void* data, size_t length) {
    sodium_memzero(data, length);
}

void RepeatFill(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                size_t destinationLength) {
    size_t i = 0;
    while (i < destinationLength) {
        for (size_t j = 0; j < sourceLength && i < destinationLength; ++j) {
            destination[i++] = source[j];
        }
        if (i < destinationLength)
            destination[i++] = 0;
    }
}

bool DeriveKey(CAlgorithm* keyCipher, const char16_t* password, uint8_t kek[kKeySize]) {
    uint8_t bytes[kKeySize];
    size_t n = 0;
    for (; password[n / 2] != 0 && n < kKeySize; n += 2) {
        bytes[n] = static_cast<uint8_t>(password[n / 2] & 0xFF);
        bytes[n + 1] = static_cast<uint8_t>(password[n / 2] >> 8);
    }
    const uint8_t* source = bytes;
    if (n == 0) {
        source = reinterpret_cast<const uint8_t*>(kEmptyPassword);
        n = sizeof kEmptyPassword;
    }
    uint8_t material[kKeySize];
    RepeatFill(source, n, material, kKeySize);
    RepeatFill(reinterpret_cast<const uint8_t*>(kPattern), sizeof kPattern, kek, kKeySize);
    bool ok = keyCipher->SetKey(material) == kCryptOk;
    SetCbc(keyCipher);
    ok = ok && keyCipher->Encrypt(kek, kKeySize) == kCryptOk;
    Wipe(bytes, sizeof bytes);
    Wipe(material, sizeof material);
    keyCipher->ClearKey();
    return ok;
}

void KeyDigest(CAlgorithm* digest, const uint8_t dataKey[kKeySize], uint8_t check[kCheckSize]) {
    uint8_t filled[64];
    RepeatFill(dataKey, kKeySize, filled, sizeof filled);
    digest->DigestStart(dataKey, check);
    digest->DigestAdd(filled, sizeof filled);
    digest->DigestFinish(check);
    Wipe(filled, sizeof filled);
}

bool WrapKey(CAlgorithm* keyCipher, const uint8_t kek[kKeySize], const uint8_t dataKey[kKeySize],
             const uint8_t check[kCheckSize], uint8_t blob[kKeySize + kCheckSize]) {
    std::memcpy(blob, dataKey, kKeySize);
    std::memcpy(blob + kKeySize, check, kCheckSize);
    bool ok = keyCipher->SetKey(kek) == kCryptOk;
    SetCbc(keyCipher);
    ok = ok && keyCipher->Encrypt(blob, kKeySize + kCheckSize) == kCryptOk;
    keyCipher->ClearKey();
    return ok;
}

bool UnwrapKey(CAlgorithm* keyCipher, const uint8_t kek[kKeySize],
               const uint8_t blob[kKeySize + kCheckSize], uint8_t dataKey[kKeySize],
               uint8_t check[kCheckSize]) {
    uint8_t clear[kKeySize + kCheckSize];
    bool ok = keyCipher->SetKey(kek) == kCryptOk;
    SetCbc(keyCipher);
    ok = ok && keyCipher->DecryptTo(blob, clear, sizeof clear) == kCryptOk;
    std::memcpy(dataKey, clear, kKeySize);
    std::memcpy(check, clear + kKeySize, kCheckSize);
    Wipe(clear, sizeof clear);
    keyCipher->ClearKey();
    return ok;
}

}  // namespace ark
