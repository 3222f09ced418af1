// The sync key wrapped under a password (model/BUNDLE.md, "The wrapped
// key"): every bundle carries its writer's sync key enciphered under the
// writer's master password, so that a device whose key is older, or that
// never had this one, can adopt it with a password it knows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "model/MetaRecord.h"

namespace bundles {

// Names a sync key without giving it away: BLAKE2b with a 16-byte output of
// ASCII "Zafora sync key" then the key's 32 bytes.
using KeyId = std::array<uint8_t, 16>;

// The key id of an unset key is all zero bytes (no real key has it but by a
// chance of 2^-128).
KeyId KeyIdOf(const SyncKey& key);

// The Argon2id cost a wrap may name; a reader refuses any other (so a
// damaged header never asks for more than a gibibyte).
inline constexpr uint32_t kMinWrapPasses = 1;
inline constexpr uint32_t kMaxWrapPasses = 8;
inline constexpr uint32_t kMinWrapMemoryKiB = 8;
inline constexpr uint32_t kMaxWrapMemoryKiB = 1024 * 1024;
bool WrapCostAllowed(uint32_t passes, uint32_t memoryKiB);

struct WrappedKey {
    std::array<uint8_t, 16> salt{};
    uint32_t passes = 0;
    uint32_t memoryKiB = 0;
    std::array<uint8_t, 24> nonce{};
    std::array<uint8_t, 48> box{};  // the key enciphered, then the 16-byte tag
    bool operator==(const WrappedKey&) const = default;
};

// Slow: one stretch of password (NUL-terminated UTF-16, not null) at the given
// cost, with a new random salt and nonce. The key id and key clock are bound
// to the box as additional data, so the wrap only opens for that key and
// clock. Nothing when the key is unset, the cost is out of range or memory
// for the stretch runs out. The stretched bytes are wiped before it returns.
std::optional<WrappedKey> WrapKey(const SyncKey& key, const KeyId& keyId, uint64_t keyClock,
                                  const char16_t* password, uint32_t passes, uint32_t memoryKiB);

// Slow: one stretch at the wrap's cost. The key when password (as above) is
// the one it was wrapped under and keyId and keyClock the ones it was
// wrapped with, and the key's own id is keyId. Nothing for a wrong password,
// damaged bytes, a cost out of range, or memory running out.
std::optional<SyncKey> UnwrapKey(const WrappedKey& wrap, const KeyId& keyId, uint64_t keyClock,
                                 const char16_t* password);

}  // namespace bundles
