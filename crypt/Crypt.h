// Crypt: the cipher, digest and key-stretching library that Arkstore imports.
//
// CreateCryptAlgorithm(algorithm, variant, keyLength) makes one object:
//   (1, 1, 56)  Blowfish in CBC mode (mode 4) with 56-byte keys, keyed with
//               exactly the bytes SetKey is given.
//   (3, 1, 0)   BLAKE2b digest with a 16-byte result.
// Any other combination gives null, and so does running out of memory.
//
// The caller owns the object and ends it with delete. An object is used by one
// thread at a time; it keeps its key, vector and mode from call to call. Key
// material is wiped when it is replaced and when the object ends.
#pragma once

#include <cstdint>

// Default visibility on both sides: the library hides everything else, and
// users built with -fvisibility=hidden (the engine) still see the class's
// type information, which UBSan's checks of virtual calls need.
#define CRYPT_EXPORT __attribute__((visibility("default")))

// Results of the operations.
enum : int32_t {
    kCryptOk = 0,
    kCryptUnsupported = -1,  // the operation does not apply to this algorithm
    kCryptBadLength = -2,    // a cipher length that is negative or not a multiple of 8
    kCryptBadMode = -3,      // the mode member holds a mode this cipher lacks
    kCryptNoKey = -4,        // enciphering or deciphering before SetKey
    kCryptFailed = -5,       // the key stretch or the random source failed
};

// The cipher's chaining modes (the public mode member). Only CBC exists.
enum : uint8_t { kCryptModeCbc = 4 };

// The operations in table-slot order (the engine relies on slots 2 to 8 and 14 to
// 16; the others are ours). Slots that do not apply to an algorithm return
// kCryptUnsupported.
class CRYPT_EXPORT CAlgorithm {
public:
    virtual ~CAlgorithm();                                                  // 0
    virtual int32_t GetAlgorithm() const = 0;                               // 1: 1 or 3
    virtual int32_t DigestStart(const uint8_t* key, uint8_t* result);       // 2: both may be null
    virtual int32_t DigestFinish(uint8_t* result);                          // 3: writes 16 bytes
    virtual int32_t DigestAdd(const void* data, int32_t length);            // 4
    virtual int32_t SetKey(const uint8_t* key);                             // 5: 56 bytes
    virtual int32_t GenerateKey(uint8_t* key);                              // 6: 56 fresh bytes
    virtual int32_t GetKeyLength() const;                                   // 7
    virtual int32_t SetIv(const uint8_t* iv);                               // 8: 8 bytes
    virtual int32_t GetBlockSize() const;                                   // 9
    virtual int32_t GetResultSize() const;                                  // 10
    virtual int32_t ClearKey();                                             // 11
    virtual int32_t HasKey() const;                                         // 12: 1 or 0
    virtual int32_t EncryptTo(const void* src, void* dst, int32_t length);  // 13
    virtual int32_t Encrypt(void* buffer, int32_t length);                  // 14: in place
    virtual int32_t DecryptTo(const void* src, void* dst, int32_t length);  // 15
    virtual int32_t Decrypt(void* buffer, int32_t length);                  // 16: in place

    // Chaining mode for the following encipher and decipher calls. Each call
    // starts from the vector last given to SetIv: no state carries over.
    uint8_t mode = kCryptModeCbc;

protected:
    CAlgorithm() = default;
    CAlgorithm(const CAlgorithm&) = delete;
    CAlgorithm& operator=(const CAlgorithm&) = delete;
};

extern "C" CRYPT_EXPORT CAlgorithm* CreateCryptAlgorithm(int algorithm, int variant, int keyLength);

// The password stretch: Argon2id (version 1.3, one lane) of length bytes of
// password and a 16-byte salt, at passes passes over memoryKiB KiB, into 56
// bytes of keyMaterial. kCryptOk, or kCryptFailed (cost outside Argon2id's
// range, out of memory) with keyMaterial zeroed.
extern "C" CRYPT_EXPORT int32_t CryptStretchPassword(const uint8_t* password, int32_t length,
                                                     const uint8_t* salt, uint32_t passes,
                                                     uint32_t memoryKiB, uint8_t* keyMaterial);

// The first key scheme's stretch of a 56-byte key into 56 bytes: Argon2id
// with the constant salt "Zafora/Ark/Salt1", 3 passes and 64 MiB. Only for
// opening (and upgrading) databases of that scheme. kCryptOk or kCryptFailed.
extern "C" CRYPT_EXPORT int32_t CryptStretchLegacyKey(const uint8_t* key, uint8_t* stretched);
