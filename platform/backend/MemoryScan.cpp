#include "platform/backend/MemoryScan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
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
    const size_t length = std::strlen(path);
    return std::strncmp(path, self, length) != 0 || self[length] != 0;
}

}  // namespace

bool MemoryHolds(const std::vector<uint8_t>& masked, uint8_t mask, bool* scanned,
                 bool writableOnly) {
    *scanned = false;
    if (masked.empty())
        return false;
    constexpr size_t kChunk = size_t{1} << 20;
    constexpr size_t kMapsLimit = size_t{1} << 20;
    constexpr size_t kPathLimit = 4096;
    // Everything the scan reads (the memory, the list of mappings with its
    // numbers, the program's path) goes into one mapping of its own, which
    // the scan skips: no copy of any of it lands where it looks.
    const size_t chunkSize = kChunk + masked.size();
    const size_t total = chunkSize + kMapsLimit + kPathLimit;
    void* mapped = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return false;
    struct Unmap {
        void* at;
        size_t size;
        ~Unmap() { munmap(at, size); }
    } unmap{mapped, total};
    uint8_t* const chunk = static_cast<uint8_t*>(mapped);
    char* const maps = reinterpret_cast<char*>(chunk + chunkSize);
    char* const self = maps + kMapsLimit;
    const ssize_t selfLength = readlink("/proc/self/exe", self, kPathLimit - 1);
    self[selfLength > 0 ? selfLength : 0] = 0;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t mapsLength = 0;
    for (ssize_t got = 1; got > 0 && mapsLength < kMapsLimit - 1; mapsLength += got) {
        got = read(fd, maps + mapsLength, kMapsLimit - 1 - mapsLength);
        if (got < 0)
            got = 0;
    }
    close(fd);
    maps[mapsLength] = 0;
    const auto own = reinterpret_cast<uintptr_t>(mapped);
    bool found = false;
    for (char* line = maps; !found && *line;) {
        char* next = std::strchr(line, '\n');
        if (next)
            *next = 0;
        unsigned long start = 0, end = 0;
        char perms[8] = {};
        const bool wanted = std::sscanf(line, "%lx-%lx %7s", &start, &end, perms) == 3 &&
                            perms[0] == 'r' &&
                            !(writableOnly && (perms[1] != 'w' || IsOtherFile(line, self))) &&
                            // Reservations of terabytes (a sanitizer's shadow
                            // memory) hold nothing worth a scan of hours.
                            end - start <= (1ul << 34);
        // The scan's own mapping may have been merged with a neighbour: only
        // its own range is left out.
        const uintptr_t ownEnd = own + total;
        const uintptr_t ranges[2][2] = {{start, std::min<uintptr_t>(end, own)},
                                        {std::max<uintptr_t>(start, ownEnd), end}};
        for (const auto& range : ranges) {
            for (uintptr_t at = range[0]; wanted && !found && at < range[1]; at += kChunk) {
                const size_t want = std::min<size_t>(chunkSize - 1, range[1] - at);
                const ssize_t got = ReadOwn(at, chunk, want);
                if (got <= 0)
                    break;
                *scanned = true;
                if (static_cast<size_t>(got) < masked.size())
                    continue;
                // memchr finds the candidates: a byte-by-byte loop takes
                // minutes over a sanitizer's heap.
                const uint8_t first = static_cast<uint8_t>(masked[0] ^ mask);
                const uint8_t* const last = chunk + (static_cast<size_t>(got) - masked.size());
                for (const uint8_t* p = chunk; !found && p <= last; ++p) {
                    p = static_cast<const uint8_t*>(std::memchr(p, first, last - p + 1));
                    if (!p)
                        break;
                    found = Matches(p, masked, mask);
                }
            }
        }
        line = next ? next + 1 : line + std::strlen(line);
    }
    return found;
}

}  // namespace platform
