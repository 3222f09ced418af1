// Crypt: the factory, Blowfish-CBC with the Argon2id key set, the BLAKE2b
// digest and the key stretch's format constants.
#include "crypt/Crypt.h"

#include <gtest/gtest.h>
#include <nettle/blowfish.h>
#include <nettle/cbc.h>
#include <sodium.h>

#include <cstring>
#include <memory>
#include <vector>

#include "crypt/CryptTesting.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Takes ownership of what the factory returns, so a null result can be compared and nothing leaks.
std::unique_ptr<CAlgorithm> Make(int a, int v, int k) {
    return std::unique_ptr<CAlgorithm>(CreateCryptAlgorithm(a, v, k));
}

class Crypt : public ::testing::Test {};

// Only the two combinations (1, 1, 56) and (3, 1, 0) yield an object. Changing any single argument
// of either gives null.
TEST_F(Crypt, FactoryKnowsTwoAlgorithms) {
    EXPECT_NE(Make(1, 1, 56), nullptr);
    EXPECT_NE(Make(3, 1, 0), nullptr);
    EXPECT_EQ(Make(1, 1, 16), nullptr);
    EXPECT_EQ(Make(1, 2, 56), nullptr);
    EXPECT_EQ(Make(2, 1, 0), nullptr);
    EXPECT_EQ(Make(3, 1, 16), nullptr);
    EXPECT_EQ(Make(1, 1, 56)->GetAlgorithm(), 1);
    EXPECT_EQ(Make(3, 1, 0)->GetAlgorithm(), 3);
}

TEST_F(Crypt, CbcRoundTripsAndEachCallStartsFromTheVector) {
    auto c = Make(1, 1, 56);
    // A 56-byte key and an 8-byte vector, one Blowfish block.
    uint8_t key[56], iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 56; ++i)
        key[i] = static_cast<uint8_t>(i * 3);
    ASSERT_EQ(c->SetKey(key), kCryptOk);
    c->SetIv(iv);
    Bytes clear(64), a(64), b(64);
    for (int i = 0; i < 64; ++i)
        clear[i] = static_cast<uint8_t>(i);
    a = clear;
    // 64 bytes is eight 8-byte blocks.
    ASSERT_EQ(c->Encrypt(a.data(), 64), kCryptOk);
    EXPECT_NE(a, clear);
    b = clear;
    c->Encrypt(b.data(), 64);
    // The same clear text under the same vector gives the same cipher text, because each call
    // restarts the chain from the stored vector.
    EXPECT_EQ(a, b) << "no chaining state carries over between calls";
    EXPECT_NE(Bytes(a.begin(), a.begin() + 8), Bytes(a.begin() + 8, a.begin() + 16));
    Bytes d(64);
    // `DecryptTo` writes into a separate buffer and leaves `a` as cipher text for the in-place
    // `Decrypt` that follows.
    ASSERT_EQ(c->DecryptTo(a.data(), d.data(), 64), kCryptOk);
    EXPECT_EQ(d, clear);
    ASSERT_EQ(c->Decrypt(a.data(), 64), kCryptOk);
    EXPECT_EQ(a, clear);
    // The vector is 9 followed by seven zero bytes.
    uint8_t other[8] = {9};
    c->SetIv(other);
    b = clear;
    c->Encrypt(b.data(), 64);
    EXPECT_NE(b, d) << "another vector, another ciphertext";
}

TEST_F(Crypt, CipherRefusesBadCalls) {
    auto c = Make(1, 1, 56);
    uint8_t buffer[16] = {};
    // Without a key, `kCryptNoKey` is returned before the length is ever looked at.
    EXPECT_EQ(c->Encrypt(buffer, 16), kCryptNoKey);
    uint8_t key[56] = {};
    c->SetKey(key);
    // 12 is not a multiple of the 8-byte block; a negative length is refused the same way.
    EXPECT_EQ(c->Encrypt(buffer, 12), kCryptBadLength);
    EXPECT_EQ(c->Encrypt(buffer, -8), kCryptBadLength);
    // The mode field is set directly; mode 1 is refused with `kCryptBadMode`.
    c->mode = 1;
    EXPECT_EQ(c->Encrypt(buffer, 16), kCryptBadMode);
    EXPECT_EQ(c->DigestAdd(buffer, 1), kCryptUnsupported);
    // The digest object is refused as unsupported rather than for a missing key.
    EXPECT_EQ(Make(3, 1, 0)->Encrypt(buffer, 8), kCryptUnsupported);
}

TEST_F(Crypt, GeneratedKeysAreFresh) {
    auto c = Make(1, 1, 56);
    uint8_t a[56], b[56];
    c->GenerateKey(a);
    c->GenerateKey(b);
    // Two calls must not yield the same 56 bytes.
    EXPECT_NE(std::memcmp(a, b, 56), 0);
}

TEST_F(Crypt, DigestIsBlake2b128) {
    auto d = Make(3, 1, 0);
    const char text[] = "The quick brown fox";
    uint8_t result[16], expected[16];
    d->DigestStart(nullptr, nullptr);
    // The text is fed in two pieces. 20 − 1 − 10 = 9 bytes go in the second call, leaving out the
    // terminating NUL.
    d->DigestAdd(text, 10);
    d->DigestAdd(text + 10, sizeof text - 1 - 10);
    d->DigestFinish(result);
    // libsodium's generic hash is BLAKE2b. With a 16-byte output and no key, it is the reference
    // value.
    crypto_generichash(expected, 16, reinterpret_cast<const uint8_t*>(text), sizeof text - 1,
                       nullptr, 0);
    EXPECT_EQ(0, std::memcmp(result, expected, 16));
}

// Blowfish is keyed with exactly the 56 bytes it is given.
TEST_F(Crypt, KeySetIsTheGivenKey) {
    uint8_t key[56];
    for (int i = 0; i < 56; ++i)
        key[i] = static_cast<uint8_t>(200 - i);
    blowfish_ctx ctx;
    // The reference cipher text comes straight from nettle with the same key, vector and text.
    blowfish_set_key(&ctx, 56, key);
    uint8_t iv[8] = {'r', '8', '#', 'K', 'q', '2', '!', 'W'};
    // 15 characters plus the NUL fill exactly two blocks.
    uint8_t expected[16] = "fifteen bytes!!";
    cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(&blowfish_encrypt), 8, iv, 16, expected,
                expected);

    auto c = Make(1, 1, 56);
    ASSERT_EQ(c->SetKey(key), kCryptOk);
    // The same eight characters as the vector above.
    c->SetIv(reinterpret_cast<const uint8_t*>("r8#Kq2!W"));
    uint8_t actual[16] = "fifteen bytes!!";
    ASSERT_EQ(c->Encrypt(actual, 16), kCryptOk);
    EXPECT_EQ(0, std::memcmp(actual, expected, 16));
}

TEST_F(Crypt, PasswordStretchIsArgon2idOfThePasswordAndTheSalt) {
    // The password "pw" as four bytes, two per character.
    const uint8_t password[] = {'p', 0, 'w', 0};
    uint8_t salt[16], other[16];
    for (int i = 0; i < 16; ++i) {
        salt[i] = static_cast<uint8_t>(i);
        other[i] = static_cast<uint8_t>(i + 1);
    }
    uint8_t expected[56], actual[56], salted[56];
    // libsodium takes memory in bytes (64 × 1024), while `CryptStretchPassword` below takes 64 in
    // KiB. Both use 2 passes.
    ASSERT_EQ(crypto_pwhash(expected, 56, reinterpret_cast<const char*>(password), 4, salt, 2,
                            64 * 1024, crypto_pwhash_ALG_ARGON2ID13),
              0);
    // The counter shows that each call runs exactly one stretch.
    const uint64_t before = CryptTestingStretchCount();
    ASSERT_EQ(CryptStretchPassword(password, 4, salt, 2, 64, actual), kCryptOk);
    EXPECT_EQ(CryptTestingStretchCount(), before + 1);
    EXPECT_EQ(0, std::memcmp(actual, expected, 56));
    ASSERT_EQ(CryptStretchPassword(password, 4, other, 2, 64, salted), kCryptOk);
    EXPECT_NE(0, std::memcmp(actual, salted, 56)) << "another salt, another key";
    // A null password of length 0 is stretched like any other, here at 1 pass and 8 KiB.
    EXPECT_EQ(CryptStretchPassword(nullptr, 0, salt, 1, 8, actual), kCryptOk) << "empty password";
}

TEST_F(Crypt, PasswordStretchRefusesACostOutsideArgon2idsRange) {
    const uint8_t password[] = {'p', 0};
    const uint8_t salt[16] = {};
    struct Case {
        uint32_t passes, memoryKiB;
    } cases[] = {{0, 64}, {1, 0}, {1, 7}};
    for (const Case& c : cases) {
        uint8_t out[56];
        // The output is filled with 0xAA first, so zeros afterwards show the failed call cleared
        // it.
        std::memset(out, 0xAA, sizeof out);
        EXPECT_EQ(CryptStretchPassword(password, 2, salt, c.passes, c.memoryKiB, out), kCryptFailed)
            << c.passes << " passes, " << c.memoryKiB << " KiB";
        EXPECT_EQ(out[0] | out[55], 0) << "a failed stretch leaves no half key";
    }
}

// The first key scheme's constants, at their real cost.
TEST(CryptFormat, LegacyStretchHasTheFirstSchemesConstants) {
    uint8_t key[56];
    for (int i = 0; i < 56; ++i)
        key[i] = static_cast<uint8_t>(200 - i);
    uint8_t expected[56], actual[56];
    // The reference is built from the 56 key bytes as the password, the fixed 16-character salt, 3
    // passes and 64 MiB (64 << 20 bytes).
    ASSERT_EQ(crypto_pwhash(expected, 56, reinterpret_cast<const char*>(key), 56,
                            reinterpret_cast<const uint8_t*>("Zafora/Ark/Salt1"), 3,
                            size_t{64} << 20, crypto_pwhash_ALG_ARGON2ID13),
              0);
    // Takes only the key and the output; its cost and salt are fixed.
    ASSERT_EQ(CryptStretchLegacyKey(key, actual), kCryptOk);
    EXPECT_EQ(0, std::memcmp(actual, expected, 56));
}

}  // namespace
