// Wiping secrets: passwords, keys, card texts and anything copied from them.
//
// One helper for the whole program (and for the engine, should it want it):
// libsodium's sodium_memzero, which the compiler may not remove as a dead
// store the way it may remove a memset before a free. SecretString is a
// string whose every released buffer is wiped first, so growing, shrinking
// or destroying it leaves no old copy behind in freed memory; its inline
// (small-string) buffer lives in the object and is the owner's to wipe.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <memory>
#include <string>

namespace secure {

inline void Wipe(void* data, size_t bytes) {
    if (data && bytes)
        sodium_memzero(data, bytes);
}

// Wipes every unit of s's buffer, in use or not, and empties it.
template <typename String>
inline void WipeString(String& s) {
    s.resize(s.capacity());
    Wipe(s.data(), s.size() * sizeof(typename String::value_type));
    s.clear();
}

// Wipes up to kStackWipe bytes of the call stack below the caller: deeper
// calls that ended may have left texts there.
constexpr unsigned kStackWipe = 256 * 1024;
__attribute__((noinline)) inline void WipeUnusedStack() {
    volatile unsigned size = kStackWipe;  // volatile: the array cannot be proven unused
    auto* below = static_cast<unsigned char*>(__builtin_alloca(size));
    sodium_memzero(below, size);
    __asm__ __volatile__("" : : "r"(below) : "memory");
}

// The program's executable also links secure_heap (WipeOnFree.cpp): its
// global operator delete wipes every freed block, so strings and lists let
// go of leave no copy behind. Memory of C libraries (malloc/free) is not
// covered. In the AddressSanitizer build the sanitizer's allocator zeroes
// freed blocks instead (malloc's too).

template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) noexcept {
        Wipe(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

using SecretString =
    std::basic_string<char16_t, std::char_traits<char16_t>, WipingAllocator<char16_t>>;

// A SecretString that also wipes its own inline buffer when it ends.
class SecretText : public SecretString {
public:
    using SecretString::SecretString;
    SecretText(const SecretText&) = default;
    SecretText(SecretText&&) = default;
    SecretText& operator=(const SecretText&) = default;
    SecretText& operator=(SecretText&&) = default;
    ~SecretText() { WipeString(static_cast<SecretString&>(*this)); }
};

}  // namespace secure
