// The Argon2id stretches of Crypt (libsodium crypto_pwhash, Argon2id
// version 1.3, one lane).
#pragma once

#include <cstddef>
#include <cstdint>

namespace cryptlib {

inline constexpr int kStretchedKeyLength = 56;
inline constexpr int kSaltLength = 16;

// The first key scheme stretched every 56-byte key with these constants
// (arkstore/FORMAT.md). Databases of that scheme need them to be opened.
inline constexpr char kLegacySalt[17] = "Zafora/Ark/Salt1";  // 16 bytes used
inline constexpr unsigned long long kLegacyPasses = 3;
inline constexpr size_t kLegacyMemoryBytes = size_t{64} << 20;

// Argon2id of input and a 16-byte salt into out (kStretchedKeyLength bytes).
// False when the cost is out of libsodium's range or memory runs out.
bool Stretch(const uint8_t* input, size_t length, const uint8_t* salt, unsigned long long passes,
             size_t memoryBytes, uint8_t* out);

}  // namespace cryptlib
