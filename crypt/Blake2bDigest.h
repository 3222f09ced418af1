// Algorithm 3: BLAKE2b with a 16-byte result (libsodium crypto_generichash).
#pragma once

#include <sodium.h>

#include "crypt/Crypt.h"

namespace cryptlib {

class Blake2bDigest final : public CAlgorithm {
public:
    static constexpr int32_t kResultSize = 16;

    Blake2bDigest();
    ~Blake2bDigest() override;

    int32_t GetAlgorithm() const override { return 3; }
    // Starts unkeyed: the start ignores both arguments.
    int32_t DigestStart(const uint8_t* key, uint8_t* result) override;
    int32_t DigestFinish(uint8_t* result) override;
    int32_t DigestAdd(const void* data, int32_t length) override;
    int32_t GetResultSize() const override { return kResultSize; }

private:
    crypto_generichash_state state_;
    bool started_ = false;
};

}  // namespace cryptlib
