/*
 * Names sync keys by a BLAKE2b id, and wraps and unwraps a sync key under a password with
 * XChaCha20-Poly1305. A wrap draws a new salt and nonce, stretches the password's little-endian
 * UTF-16 bytes in guarded memory, and seals the 32 key bytes with the key id and key clock as
 * additional data. An unwrap repeats the stretch with the salt and cost stored in the wrap, opens
 * the box under the same additional data, and keeps the key only if its own id is the expected
 * one.
 */
#include "model/sync/KeyWrap.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "crypt/Crypt.h"
#include "secure/SecureBuffer.h"

namespace bundles {

namespace {

constexpr char kKeyIdContext[] = "Zafora sync key";  // 15 bytes used
constexpr size_t kStretchBytes = 56;  // what the stretch gives; the first 32 are used
// The key id's 16 bytes, then the key clock's 8.
constexpr size_t kAdditionalSize = 16 + 8;

static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == SyncKey::kSize);
static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == 24);
// These tie the box to WrappedKey's 48 bytes: the 32-byte key, then the 16-byte tag.
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES + SyncKey::kSize == 48);

// The key id and key clock the box is bound to.
void Additional(const KeyId& keyId, uint64_t keyClock, uint8_t out[kAdditionalSize]) {
    std::memcpy(out, keyId.data(), keyId.size());
    // Little-endian: clock 0x0102 gives out[16] = 0x02, out[17] = 0x01 and zeros up to out[23].
    for (int i = 0; i < 8; ++i)
        out[16 + i] = static_cast<uint8_t>(keyClock >> (8 * i));
}

// The password's UTF-16 code units, little-endian, in guarded memory, then
// stretched into stretched (kStretchBytes). The bytes are those the engine
// stretches for a safe's password (an empty password stays empty here).
bool StretchPassword(const char16_t* password, const std::array<uint8_t, 16>& salt, uint32_t passes,
                     uint32_t memoryKiB, secure::SecureBuffer& stretched) {
    // The cost is checked before any memory is taken for the stretch.
    if (password == nullptr || !WrapCostAllowed(passes, memoryKiB) ||
        !stretched.Allocate(kStretchBytes))
        return false;
    size_t units = 0;
    while (password[units] != 0)
        ++units;
    secure::SecureBuffer bytes;
    // This cap keeps units * 2 within int32_t: 0x3FFFFFFF units give 0x7FFFFFFE bytes.
    if (units > 0x3FFFFFFF || (units > 0 && !bytes.Allocate(units * 2)))
        return false;
    for (size_t i = 0; i < units; ++i) {
        // The unit 0x00E9 becomes the bytes E9 00.
        bytes.data()[2 * i] = static_cast<uint8_t>(password[i] & 0xFF);
        bytes.data()[2 * i + 1] = static_cast<uint8_t>(password[i] >> 8);
    }
    // An empty password allocates nothing, so the stretch gets this byte's address with a length
    // of 0.
    static const uint8_t kNothing = 0;
    return CryptStretchPassword(units > 0 ? bytes.data() : &kNothing,
                                static_cast<int32_t>(units * 2), salt.data(), passes, memoryKiB,
                                stretched.data()) == kCryptOk;
}

}  // namespace

KeyId KeyIdOf(const SyncKey& key) {
    KeyId id{};
    // An unset key, or a library that will not start, gives the all-zero id.
    if (!key.IsSet() || sodium_init() < 0)
        return id;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, id.size());
    // The context goes in without its terminating NUL.
    crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(kKeyIdContext),
                              sizeof kKeyIdContext - 1);
    crypto_generichash_update(&state, key.Data(), SyncKey::kSize);
    crypto_generichash_final(&state, id.data(), id.size());
    sodium_memzero(&state, sizeof state);
    return id;
}

bool WrapCostAllowed(uint32_t passes, uint32_t memoryKiB) {
    return passes >= kMinWrapPasses && passes <= kMaxWrapPasses && memoryKiB >= kMinWrapMemoryKiB &&
           memoryKiB <= kMaxWrapMemoryKiB;
}

std::optional<WrappedKey> WrapKey(const SyncKey& key, const KeyId& keyId, uint64_t keyClock,
                                  const char16_t* password, uint32_t passes, uint32_t memoryKiB) {
    if (!key.IsSet() || sodium_init() < 0)
        return std::nullopt;
    WrappedKey wrap;
    wrap.passes = passes;
    wrap.memoryKiB = memoryKiB;
    // A new salt and nonce for each wrap, so two wraps of the same key and password differ.
    randombytes_buf(wrap.salt.data(), wrap.salt.size());
    randombytes_buf(wrap.nonce.data(), wrap.nonce.size());
    secure::SecureBuffer stretched;
    if (!StretchPassword(password, wrap.salt, passes, memoryKiB, stretched))
        return std::nullopt;
    uint8_t additional[kAdditionalSize];
    Additional(keyId, keyClock, additional);
    unsigned long long length = 0;
    // The first 32 of the 56 stretched bytes are the AEAD key.
    crypto_aead_xchacha20poly1305_ietf_encrypt(wrap.box.data(), &length, key.Data(), SyncKey::kSize,
                                               additional, sizeof additional, nullptr,
                                               wrap.nonce.data(), stretched.data());
    return wrap;
}

std::optional<SyncKey> UnwrapKey(const WrappedKey& wrap, const KeyId& keyId, uint64_t keyClock,
                                 const char16_t* password) {
    if (sodium_init() < 0)
        return std::nullopt;
    secure::SecureBuffer stretched;
    if (!StretchPassword(password, wrap.salt, wrap.passes, wrap.memoryKiB, stretched))
        return std::nullopt;
    secure::SecureBuffer opened;
    if (!opened.Allocate(SyncKey::kSize))
        return std::nullopt;
    uint8_t additional[kAdditionalSize];
    Additional(keyId, keyClock, additional);
    unsigned long long length = 0;
    // A wrong password, changed additional data or damaged bytes fail the tag check here.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(opened.data(), &length, nullptr, wrap.box.data(),
                                                   wrap.box.size(), additional, sizeof additional,
                                                   wrap.nonce.data(), stretched.data()) != 0 ||
        length != SyncKey::kSize)
        return std::nullopt;
    SyncKey key;
    // Even once the box opens, the key must hash to keyId.
    if (!key.Assign(opened.data()) || KeyIdOf(key) != keyId)
        return std::nullopt;
    return key;
}

}  // namespace bundles
