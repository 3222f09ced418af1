#include "platform/backend/MemoryScan.h"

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

}  // namespace

bool MemoryHolds(const std::vector<uint8_t>& masked, uint8_t mask, bool* scanned) {
    *scanned = false;
    if (masked.empty())
        return false;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    constexpr size_t kChunk = size_t{1} << 20;
    std::vector<uint8_t> chunk(kChunk + masked.size());
    bool found = false;
    char line[512];
    while (!found && std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0;
        char perms[8] = {};
        if (std::sscanf(line, "%lx-%lx %7s", &start, &end, perms) != 3 || perms[0] != 'r')
            continue;
        // Reservations of terabytes (a sanitizer's shadow memory) hold no
        // program data worth the hours a scan would take.
        if (end - start > (1ul << 34))
            continue;
        // The scan's own buffer holds copies of what it read.
        const auto own = reinterpret_cast<uintptr_t>(chunk.data());
        for (uintptr_t at = start; !found && at < end; at += kChunk) {
            const size_t want = std::min<size_t>(kChunk + masked.size() - 1, end - at);
            const ssize_t got = ReadOwn(at, chunk.data(), want);
            if (got <= 0)
                break;
            *scanned = true;
            if (at + static_cast<size_t>(got) > own && at < own + chunk.size())
                continue;
            for (size_t i = 0; i + masked.size() <= static_cast<size_t>(got); ++i) {
                if (Matches(chunk.data() + i, masked, mask)) {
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
