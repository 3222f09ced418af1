// The sync key wrapped under a password: it opens only with that password,
// for that key id and clock, and with the bytes an independent reader
// derives from the documented layout.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>

#include "BundleFixture.h"
#include "model/sync/KeyWrap.h"

namespace {

using bundles::KeyIdOf;
using bundles::UnwrapKey;
using bundles::WrapKey;
using bundles::WrappedKey;

// The id is checked against a fixed digest of the key whose bytes count 0 to 31, so any change to
// what is hashed or to the output length fails here; a default SyncKey must give a
// value-initialized id.
TEST(KeyWrap, KeyIdIsTheDocumentedDigest) {
    uint8_t bytes[32];
    for (int i = 0; i < 32; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    SyncKey key;
    // Assign reports whether it took the 32 bytes; the test stops here if not, since the digest
    // would then be of another key.
    ASSERT_TRUE(key.Assign(bytes));
    // BLAKE2b, 16-byte output, of "Zafora sync key" then the key.
    const bundles::KeyId expected = {0xa7, 0x66, 0xa1, 0xe4, 0x5c, 0x86, 0x9e, 0x7c,
                                     0xad, 0x12, 0x43, 0xa6, 0xc3, 0xfb, 0x23, 0x27};
    EXPECT_EQ(KeyIdOf(key), expected);
    EXPECT_EQ(KeyIdOf(SyncKey{}), bundles::KeyId{});
}

TEST(KeyWrap, OpensOnlyForItsPasswordKeyIdAndClock) {
    const SyncKey key = bundletest::NewKey();
    const auto id = KeyIdOf(key);
    // Passes 1 and 8 KiB are the cheapest cost WrapKey accepts: the next test shows 0 passes and 7
    // KiB refused.
    const auto wrap = WrapKey(key, id, 77, bundletest::kPassword, 1, 8);
    ASSERT_TRUE(wrap.has_value());
    auto unwrapped = UnwrapKey(*wrap, id, 77, bundletest::kPassword);
    ASSERT_TRUE(unwrapped.has_value());
    EXPECT_TRUE(*unwrapped == key);

    auto otherId = id;
    // One bit of the id is enough to fail, since the id is bound into the box as additional data.
    otherId[15] ^= 1;
    EXPECT_FALSE(UnwrapKey(*wrap, otherId, 77, bundletest::kPassword)) << "another key id";
    EXPECT_FALSE(UnwrapKey(*wrap, id, 78, bundletest::kPassword)) << "another clock";
    // Each of these must fail, the empty string included, even though WrapKey accepts an empty
    // password when wrapping.
    for (const char16_t* password : {u"Pässwörd 🔐", u"pässwörd 🔑", u"Pässwörd ", u""})
        EXPECT_FALSE(UnwrapKey(*wrap, id, 77, password)) << "another password";

    // Each case alters one field of a copy of the good wrap. The cost fields count too: they feed
    // the stretch, so other passes or memory give another key. Index 47 is the last byte of the
    // 48-byte box, inside its 16-byte tag.
    struct Case {
        const char* what;
        void (*change)(WrappedKey&);
    } cases[] = {
        {"salt", [](WrappedKey& w) { w.salt[3] ^= 1; }},
        {"nonce", [](WrappedKey& w) { w.nonce[23] ^= 1; }},
        {"box", [](WrappedKey& w) { w.box[0] ^= 1; }},
        {"tag", [](WrappedKey& w) { w.box[47] ^= 1; }},
        {"passes", [](WrappedKey& w) { w.passes = 2; }},
        {"memory", [](WrappedKey& w) { w.memoryKiB = 16; }},
        {"passes out of range", [](WrappedKey& w) { w.passes = 0; }},
        {"memory out of range", [](WrappedKey& w) { w.memoryKiB = 0xFFFFFFFF; }},
    };
    // Each case starts again from an unaltered copy, so every change is judged on its own.
    for (const Case& c : cases) {
        WrappedKey altered = *wrap;
        c.change(altered);
        EXPECT_FALSE(UnwrapKey(altered, id, 77, bundletest::kPassword)) << c.what;
    }
}

TEST(KeyWrap, RefusesAnUnsetKeyAndACostOutOfRange) {
    const SyncKey key = bundletest::NewKey();
    // An unset key is refused. Passes 0 and 9 fall outside the accepted range, 7 KiB is below the
    // floor, and a null password is refused, unlike an empty one.
    EXPECT_FALSE(WrapKey(SyncKey{}, KeyIdOf(key), 0, u"pw", 1, 8));
    EXPECT_FALSE(WrapKey(key, KeyIdOf(key), 0, u"pw", 0, 8));
    EXPECT_FALSE(WrapKey(key, KeyIdOf(key), 0, u"pw", 9, 8));
    EXPECT_FALSE(WrapKey(key, KeyIdOf(key), 0, u"pw", 1, 7));
    EXPECT_FALSE(WrapKey(key, KeyIdOf(key), 0, nullptr, 1, 8));
    // An empty password is a password like any other.
    auto wrap = WrapKey(key, KeyIdOf(key), 0, u"", 1, 8);
    ASSERT_TRUE(wrap.has_value());
    EXPECT_TRUE(UnwrapKey(*wrap, KeyIdOf(key), 0, u""));
}

// The box is opened here with libsodium directly, not through UnwrapKey, so the stored layout is
// pinned: a change to the stretch, the nonce or the additional data would make this decryption
// fail.
TEST(KeyWrap, AnIndependentReaderOpensTheBox) {
    // Argon2id of the password's UTF-16LE units, the first 32 bytes of 56,
    // opens the IETF XChaCha20-Poly1305 box with key id || clock (LE) as
    // additional data.
    const SyncKey key = bundletest::NewKey();
    const auto id = KeyIdOf(key);
    // Every byte of this clock differs, so a wrong byte order in the additional data cannot pass
    // by chance.
    const uint64_t clock = 0x0102030405060708;
    // The password mixes Cyrillic letters with an emoji outside the Basic Multilingual Plane,
    // which UTF-16 stores as a surrogate pair of two units.
    const char16_t password[] = u"Ключ 🔑";
    auto wrap = WrapKey(key, id, clock, password, 2, 16);
    ASSERT_TRUE(wrap.has_value());

    std::vector<uint8_t> units;
    // Each UTF-16 unit is written low byte first, and a surrogate pair stays as two units, so the
    // input is never turned into code points or UTF-8.
    for (const char16_t* p = password; *p; ++p) {
        units.push_back(static_cast<uint8_t>(*p & 0xFF));
        units.push_back(static_cast<uint8_t>(*p >> 8));
    }
    // Argon2id derives 56 bytes, but only the first 32 are used, as the key passed to the decrypt
    // call below.
    uint8_t stretched[56];
    ASSERT_EQ(
        crypto_pwhash(stretched, sizeof stretched, reinterpret_cast<const char*>(units.data()),
                      units.size(), wrap->salt.data(), 2, 16 * 1024, crypto_pwhash_ALG_ARGON2ID13),
        0);
    // The additional data is the 16-byte id followed by the clock, low byte first. For example,
    // 0x0102030405060708 becomes 08 07 06 05 04 03 02 01.
    uint8_t additional[24];
    std::memcpy(additional, id.data(), 16);
    for (int i = 0; i < 8; ++i)
        additional[16 + i] = static_cast<uint8_t>(clock >> (8 * i));
    uint8_t opened[32];
    unsigned long long length = 0;
    // The nsec argument is null because the IETF construction has none; the call returns 0 only
    // when the tag verifies.
    ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(
                  opened, &length, nullptr, wrap->box.data(), wrap->box.size(), additional,
                  sizeof additional, wrap->nonce.data(), stretched),
              0);
    // The 48-byte box minus its 16-byte tag leaves exactly the 32 key bytes.
    EXPECT_EQ(length, 32u);
    EXPECT_EQ(std::memcmp(opened, key.Data(), 32), 0);
}

}  // namespace
