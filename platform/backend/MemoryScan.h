// Test-only: whether the program's own memory holds a byte string anywhere
// it can read. Used by the headless scripts' "memory-holds" and
// "memory-lacks" lines to show that a secret (a key schedule) is gone.
//
// The needle is given masked (each byte XOR mask) so that the scan's own
// copy of it is never a match: the clear bytes exist only in registers.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// True when some readable mapping of this process holds the bytes; false
// also when nothing could be read (the caller treats that as an error).
// writableOnly leaves out the read-only mappings (the program's files as
// loaded, its compiled-in sample records among them) and the data of the
// libraries, whose tables may hold any short byte string: what is left are
// the program's own data, heap, stacks and anonymous mappings.
bool MemoryHolds(const std::vector<uint8_t>& masked, uint8_t mask, bool* scanned,
                 bool writableOnly = false);

}  // namespace platform
