// The replica file "<safe path>.rep" beside the safe in the device folder:
// which copy of the safe this is and the last sync bundle it wrote. It is
// never synced and never backed up, so that two copies never hand out the
// same bundle numbers under one replica identity.
//
// Bytes (model/FORMAT.md): ASCII "ZREP", uint16 version 2, the replica
// identity (16 bytes), uint64 the last bundle number written, uint32 the
// engine's save counter then, the BLAKE2b-128 of the last bundle written
// (zeros: none), the id and the key clock of the safe's sync key, and
// BLAKE2b with an 8-byte output over the bytes before it; all
// little-endian, 82 bytes. Version 1 (42 bytes, without the last three
// parts) still reads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/Identity.h"

struct ReplicaFile {
    static constexpr size_t kSize = 82;
    static constexpr size_t kSizeVersion1 = 42;
    using Digest = std::array<uint8_t, 16>;

    Identity replica;
    uint64_t lastBundle = 0;
    uint32_t saveCounter = 0;
    Digest bundleDigest{};  // of the last bundle written; zeros: none known
    Digest keyId{};         // of the sync key the key clock belongs to; zeros: none
    uint64_t keyClock = 0;  // the clock of the stamp when that key was made

    std::array<uint8_t, kSize> Encode() const;
    // Nothing for bytes of another length, magic or version (version 1 is 42
    // bytes, version 2 82), or whose checksum fails.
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
// have used) a new replica identity from bundle 0, keeping what a readable
// file says of the sync key. `renewed` tells which. The
// caller writes the result back with the safe's save counter once the safe
// has been saved.
ReplicaFile ReplicaForSafe(const std::u16string& path, uint32_t saveCounter, bool* renewed);
