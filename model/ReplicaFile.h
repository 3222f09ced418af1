// The replica file "<safe path>.rep" beside the safe in the device folder:
// which copy of the safe this is and the last sync bundle it wrote. It is
// never synced and never backed up, so that two copies never hand out the
// same bundle numbers under one replica identity.
//
// Bytes: ASCII "ZREP", uint16 version 1, the replica identity (16 bytes),
// uint64 the last bundle number written, uint32 the engine's save counter
// then, and BLAKE2b with an 8-byte output over the 34 bytes before it; all
// little-endian, 42 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/Identity.h"

struct ReplicaFile {
    static constexpr size_t kSize = 42;

    Identity replica;
    uint64_t lastBundle = 0;
    uint32_t saveCounter = 0;

    std::array<uint8_t, kSize> Encode() const;
    // Nothing for bytes of another length, magic or version, or whose
    // checksum fails.
    static std::optional<ReplicaFile> Decode(const uint8_t* data, size_t size);

    bool operator==(const ReplicaFile&) const = default;
};

// "<path>.rep" for the safe at device path `path` (without extension).
std::u16string ReplicaFilePath(const std::u16string& path);

// The file at `file`; nothing when it is missing, cannot be read, or is
// damaged (Decode fails).
std::optional<ReplicaFile> ReadReplicaFile(const std::u16string& file);
// Writes a temporary file beside `file`, flushes it and renames it over
// `file`, so an interruption leaves the old file or the new one. False (and
// no temporary file left) when it cannot be written.
bool WriteReplicaFile(const std::u16string& file, const ReplicaFile& replica);

// Which copy the safe at `path` is, given the engine's save counter of the
// safe as opened: the file's replica when it reads and the safe is not older
// than it; otherwise (missing, damaged, or a safe whose save counter is lower
// than the file's: a restored backup, whose bundle numbers another copy may
// have used) a new replica identity from bundle 0. `renewed` tells which. The
// caller writes the result back with the safe's save counter once the safe
// has been saved.
ReplicaFile ReplicaForSafe(const std::u16string& path, uint32_t saveCounter, bool* renewed);
