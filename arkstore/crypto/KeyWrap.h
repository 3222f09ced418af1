// Key derivation and the key blob, over the Crypt objects that
// the database owns. Every function leaves its temporaries wiped.
#pragma once

#include <cstddef>
#include <cstdint>

class CAlgorithm;

namespace ark {

inline constexpr int kKeySize = 56;
inline constexpr int kCheckSize = 16;

// destination := source, 0, source, 0, ... cut at destinationLength.
void RepeatFill(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                size_t destinationLength);

// The key-encryption key of a password (NUL-terminated UTF-16).
bool DeriveKey(CAlgorithm* keyCipher, const char16_t* password, uint8_t kek[kKeySize]);

// The 16-byte check value of a data key.
void KeyDigest(CAlgorithm* digest, const uint8_t dataKey[kKeySize], uint8_t check[kCheckSize]);

// Enciphers dataKey + check into blob (72 bytes) under kek.
bool WrapKey(CAlgorithm* keyCipher, const uint8_t kek[kKeySize], const uint8_t dataKey[kKeySize],
             const uint8_t check[kCheckSize], uint8_t blob[kKeySize + kCheckSize]);

// Deciphers blob under kek into the data key and the stored check value.
bool UnwrapKey(CAlgorithm* keyCipher, const uint8_t kek[kKeySize],
               const uint8_t blob[kKeySize + kCheckSize], uint8_t dataKey[kKeySize],
               uint8_t check[kCheckSize]);

// Wipes key material (sodium_memzero).
void Wipe(void* data, size_t length);

}  // namespace ark
