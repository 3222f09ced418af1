// The wiping operator delete: see Wipe.h.
#include <malloc.h>
#include <sodium.h>

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAFORA_NO_WIPING_DELETE 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZAFORA_NO_WIPING_DELETE 1
#endif

#ifdef ZAFORA_NO_WIPING_DELETE

// Under AddressSanitizer the allocator is the sanitizer's and cannot be
// replaced; it is told to wipe every freed block instead (with zeros, as
// the wiping delete does). Without this, freed copies of secrets stay
// readable for as long as the sanitizer keeps the block from reuse.
extern "C" const char* __asan_default_options() {
    return "max_free_fill_size=2147483647:free_fill_byte=0";
}

#else

namespace {

// libstdc++'s operator new takes its memory from malloc (aligned forms from
// aligned_alloc), so the block is the allocator's and free() takes it back.
void WipeAndFree(void* block) noexcept {
    if (!block)
        return;
    sodium_memzero(block, malloc_usable_size(block));
    std::free(block);
}

}  // namespace

void operator delete(void* p) noexcept {
    WipeAndFree(p);
}
void operator delete[](void* p) noexcept {
    WipeAndFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    WipeAndFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    WipeAndFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    WipeAndFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    WipeAndFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    WipeAndFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    WipeAndFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    WipeAndFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    WipeAndFree(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    WipeAndFree(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    WipeAndFree(p);
}

#endif
