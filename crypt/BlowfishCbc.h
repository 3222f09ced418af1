// Algorithm 1: Blowfish with 8-byte blocks in CBC mode and 56-byte keys.
#pragma once

#include <nettle/blowfish.h>

#include "crypt/Crypt.h"

namespace cryptlib {

class BlowfishCbc final : public CAlgorithm {
public:
    static constexpr int32_t kKeyLength = 56;
    static constexpr int32_t kBlockSize = 8;

    BlowfishCbc();
    ~BlowfishCbc() override;
    bool Valid() const { return ctx_ != nullptr; }

    int32_t GetAlgorithm() const override { return 1; }
    int32_t SetKey(const uint8_t* key) override;
    int32_t GenerateKey(uint8_t* key) override;
    int32_t GetKeyLength() const override { return kKeyLength; }
    int32_t SetIv(const uint8_t* iv) override;
    int32_t GetBlockSize() const override { return kBlockSize; }
    int32_t ClearKey() override;
    int32_t HasKey() const override { return hasKey_ ? 1 : 0; }
    int32_t EncryptTo(const void* src, void* dst, int32_t length) override;
    int32_t Encrypt(void* buffer, int32_t length) override;
    int32_t DecryptTo(const void* src, void* dst, int32_t length) override;
    int32_t Decrypt(void* buffer, int32_t length) override;

private:
    int32_t Check(int32_t length) const;

    // The key schedule lives in libsodium's guarded, locked, undumped memory
    // (null when that ran out: the factory then gives no object).
    blowfish_ctx* ctx_;
    uint8_t iv_[kBlockSize] = {};
    bool hasKey_ = false;
};

}  // namespace cryptlib
