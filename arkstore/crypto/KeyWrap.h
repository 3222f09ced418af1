// Key derivation, the key blob and the key scheme fields of the header, over
// the Crypt objects that the database owns. Every function leaves its
// temporaries wiped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arkstore/format/DatabaseHeader.h"

class CAlgorithm;

namespace ark {

inline constexpr int kKeySize = 56;
inline constexpr int kCheckSize = 16;
inline constexpr int kKeyChecksumSize = 8;

// Key schemes. Scheme 1 (header fields all zero) stretched every key that
// was set on a cipher with Argon2id under one constant salt and counted only
// 28 characters of the password; it is read, and upgraded, never written.
// Scheme 2 stretches the whole password once, with the database's own salt.
inline constexpr uint16_t kSchemeFirst = 1;
inline constexpr uint16_t kSchemeCurrent = 2;

// The cost of every new key wrap of this build: Argon2id over 256 MiB, two
// passes (about 0.3 s on a current 2-core machine). Memory first: it is what
// makes guessing on graphics cards and custom hardware expensive.
inline constexpr uint32_t kBuildPasses = 2;
inline constexpr uint32_t kBuildMemoryKiB = 256 * 1024;
// What a header may ask for: more would let a damaged or hostile file stall
// the program for minutes or exhaust the machine's memory.
inline constexpr uint32_t kMaxPasses = 8;
inline constexpr uint32_t kMinMemoryKiB = 8;
inline constexpr uint32_t kMaxMemoryKiB = 1024 * 1024;
inline constexpr uint8_t kAlgorithmArgon2id13 = 2;

struct KeyScheme {
    uint16_t version = kSchemeFirst;
    uint8_t salt[kSaltSize] = {};
    uint32_t passes = 0;
    uint32_t memoryKiB = 0;
};

// A scheme-2 scheme with a fresh random salt and the given cost.
KeyScheme NewKeyScheme(uint32_t passes, uint32_t memoryKiB);
// True when the cost is one a header may record.
bool CostAllowed(uint32_t passes, uint32_t memoryKiB);
// The header's scheme; false when its fields are impossible (unknown marker,
// scheme, algorithm or lanes, or a cost outside the allowed range).
bool ReadKeyScheme(const DatabaseHeader& header, KeyScheme* scheme);
// Writes the scheme's fields (scheme 1: all zero); leaves keyFlags alone.
void WriteKeyScheme(const KeyScheme& scheme, DatabaseHeader* header);
// BLAKE2b-64 over the header bytes 0xAC..0xCB and the key blob.
void KeyChecksum(const DatabaseHeader& header, uint8_t out[kKeyChecksumSize]);

// destination := source, 0, source, 0, ... cut at destinationLength.
void RepeatFill(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                size_t destinationLength);

// Keys cipher with key as the scheme keys it (scheme 1: stretched first).
bool SetSchemeKey(CAlgorithm* cipher, const KeyScheme& scheme, const uint8_t key[kKeySize]);

// The key-encryption key of a password (NUL-terminated UTF-16).
bool DeriveKey(CAlgorithm* keyCipher, const KeyScheme& scheme, const char16_t* password,
               uint8_t kek[kKeySize]);

// The 16-byte check value of a data key.
void KeyDigest(CAlgorithm* digest, const uint8_t dataKey[kKeySize], uint8_t check[kCheckSize]);

// Enciphers dataKey + check into blob (72 bytes) under kek.
bool WrapKey(CAlgorithm* keyCipher, const KeyScheme& scheme, const uint8_t kek[kKeySize],
             const uint8_t dataKey[kKeySize], const uint8_t check[kCheckSize],
             uint8_t blob[kKeySize + kCheckSize]);

// Deciphers blob under kek into the data key and the stored check value.
bool UnwrapKey(CAlgorithm* keyCipher, const KeyScheme& scheme, const uint8_t kek[kKeySize],
               const uint8_t blob[kKeySize + kCheckSize], uint8_t dataKey[kKeySize],
               uint8_t check[kCheckSize]);

// Wipes key material (secure::Wipe, which the compiler cannot remove).
void Wipe(void* data, size_t length);

}  // namespace ark
