// Memory for secrets: key schedules, deciphered pages and blocks. It comes
// from libsodium's guarded allocator: guard pages on both sides, locked into
// RAM as far as the system's limit allows (RLIMIT_MEMLOCK), left out of core
// dumps, and wiped when freed. Allocation is a few system calls, so holders
// allocate once and reuse.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace secure {

class SecureBuffer {
public:
    SecureBuffer() = default;
    ~SecureBuffer() { Reset(); }
    SecureBuffer(SecureBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    SecureBuffer& operator=(SecureBuffer&& other) noexcept {
        if (this != &other) {
            Reset();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    SecureBuffer(const SecureBuffer&) = delete;
    SecureBuffer& operator=(const SecureBuffer&) = delete;

    // size zeroed bytes in place of what the buffer held; false (and an empty
    // buffer) when memory runs out.
    bool Allocate(size_t size) {
        Reset();
        if (size == 0 || sodium_init() < 0)
            return false;
        data_ = static_cast<uint8_t*>(sodium_malloc(size));
        if (data_ == nullptr)
            return false;
        sodium_memzero(data_, size);
        size_ = size;
        return true;
    }
    // Wipes and frees.
    void Reset() {
        if (data_ != nullptr)
            sodium_free(data_);
        data_ = nullptr;
        size_ = 0;
    }
    void Wipe() {
        if (data_ != nullptr)
            sodium_memzero(data_, size_);
    }

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Wipes a buffer when the scope ends, however it ends.
class WipeOnExit {
public:
    explicit WipeOnExit(SecureBuffer& buffer) : buffer_(buffer) {}
    ~WipeOnExit() { buffer_.Wipe(); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    SecureBuffer& buffer_;
};

}  // namespace secure
