#include "platform/backend/MemoryScan.h"

#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// Reads this process's memory without faulting on what cannot be read.
ssize_t ReadOwn(uintptr_t address, uint8_t* into, size_t length) {
    iovec local{into, length};
    iovec remote{reinterpret_cast<void*>(address), length};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
}

bool Matches(const uint8_t* at, const std::vector<uint8_t>& masked, uint8_t mask) {
    for (size_t i = 0; i < masked.size(); ++i) {
        if (at[i] != static_cast<uint8_t>(masked[i] ^ mask))
            return false;
    }
    return true;
}

// A mapping of a file other than the program's own (a library's data): its
// tables may hold any short byte string, and no text of the program's.
bool IsOtherFile(const char* line, const char* self) {
    const char* path = std::strchr(line, '/');
    if (!path)
        return false;
    const size_t length = std::strcspn(path, "\n");
    return std::strncmp(path, self, length) != 0 || self[length] != 0;
}

}  // namespace

bool MemoryHolds(const std::vector<uint8_t>& masked, uint8_t mask, bool* scanned,
                 bool writableOnly) {
    *scanned = false;
    if (masked.empty())
        return false;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    constexpr size_t kChunk = size_t{1} << 20;
    // The buffer is a mapping of its own, so that skipping it (it holds
    // copies of what was read) leaves no other memory unread.
    const size_t bufferSize = kChunk + masked.size();
    void* mapped =
        mmap(nullptr, bufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        std::fclose(maps);
        return false;
    }
    struct Unmap {
        void* at;
        size_t size;
        ~Unmap() { munmap(at, size); }
    } unmap{mapped, bufferSize};
    uint8_t* const chunk = static_cast<uint8_t*>(mapped);
    bool found = false;
    char line[512];
    char self[512] = {};
    const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
    if (selfLength > 0)
        self[selfLength] = 0;
    while (!found && std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0;
        char perms[8] = {};
        if (std::sscanf(line, "%lx-%lx %7s", &start, &end, perms) != 3 || perms[0] != 'r' ||
            (writableOnly && (perms[1] != 'w' || IsOtherFile(line, self))))
            continue;
        // The scan's own buffer holds copies of what it read.
        const auto own = reinterpret_cast<uintptr_t>(chunk);
        for (uintptr_t at = start; !found && at < end; at += kChunk) {
            const size_t want = std::min<size_t>(kChunk + masked.size() - 1, end - at);
            const ssize_t got = ReadOwn(at, chunk, want);
            if (got <= 0)
                break;
            *scanned = true;
            if (at + static_cast<size_t>(got) > own && at < own + bufferSize)
                continue;
            for (size_t i = 0; i + masked.size() <= static_cast<size_t>(got); ++i) {
                if (Matches(chunk + i, masked, mask)) {
                    found = true;
                    break;
                }
            }
        }
    }
    std::fclose(maps);
    return found;
}

}  // namespace platform
