// The Argon2id stretch that every Blowfish key set goes through. Its salt and
// costs are constants of the database format (arkstore/FORMAT.md): changing
// them makes every existing database unreadable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cryptlib {

inline constexpr char kStretchSalt[17] = "Zafora/Ark/Salt1";  // 16 bytes used
inline constexpr unsigned long long kStretchOpsLimit = 3;     // Argon2id passes
inline constexpr size_t kStretchMemLimit = size_t{64} << 20;  // 64 MiB
inline constexpr int kStretchedKeyLength = 56;

// The cheap cost of the test seam (CryptTesting.h).
inline constexpr unsigned long long kCheapOpsLimit = 1;
inline constexpr size_t kCheapMemLimit = 8192;

// Stretches key (length bytes) into out (kStretchedKeyLength bytes).
// Returns false when Argon2id fails (for instance out of memory).
bool StretchKey(const uint8_t* key, size_t length, uint8_t* out);

}  // namespace cryptlib
