// The safe's meta record (record kind 5): what copies of one safe share to
// be merged and synced: the lineage that makes them one safe, the key of
// their sync bundles, the highest clock seen, which copies' bundles were
// merged, and the marks of cards changed on two devices.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/Identity.h"
#include "secure/SecureBuffer.h"

class RecordReader;
class RecordWriter;

// The 32-byte key of a lineage's sync bundles. A secret: held in guarded
// memory and wiped when it goes; a copy holds a guarded copy of its own (and
// is unset when memory for it runs out).
class SyncKey {
public:
    static constexpr size_t kSize = 32;

    SyncKey() = default;
    SyncKey(const SyncKey& other) { *this = other; }
    SyncKey& operator=(const SyncKey& other);
    SyncKey(SyncKey&&) noexcept = default;
    SyncKey& operator=(SyncKey&&) noexcept = default;

    // 32 bytes from libsodium's random source; false when memory runs out.
    bool Generate();
    // Takes kSize bytes; false when memory runs out.
    bool Assign(const uint8_t* bytes);
    bool IsSet() const { return static_cast<bool>(key_); }
    // kSize bytes, or null when unset.
    const uint8_t* Data() const { return key_.data(); }
    // In constant time.
    bool operator==(const SyncKey& other) const;

private:
    secure::SecureBuffer key_;
};

struct ReplicaBundle {
    Identity replica;
    uint64_t lastBundle = 0;  // the number of the last bundle of it merged here
    bool operator==(const ReplicaBundle&) const = default;
};

struct NoWarning {
    static constexpr uint16_t kBothFactors = 1;  // both factors in one card
    Identity card;
    uint16_t flags = 0;
    bool operator==(const NoWarning&) const = default;
};

struct MetaRecord {
    Identity lineage;
    SyncKey syncKey;
    uint64_t highestClock = 0;  // the highest stamp clock seen
    uint64_t lastMerge = 0;     // the clock of the last merge; 0 never
    std::vector<ReplicaBundle> replicas;
    std::vector<Identity> changedOnTwoDevices;  // card identities
    std::vector<NoWarning> doNotWarn;

    // A new lineage with a new sync key, both from libsodium's random
    // source; nothing when memory for the key runs out.
    static std::optional<MetaRecord> New();

    // False for a body that is not format 3, ends early, counts more than the
    // record holds, or has bytes left over.
    bool Read(RecordReader& reader);
    // False without a sync key or when a count cannot be stored.
    bool Write(RecordWriter& writer) const;

    // The number of the last bundle of replica merged here (0: none).
    uint64_t LastBundle(const Identity& replica) const;
    // Raises it to number (never lowers it).
    void MergedBundle(const Identity& replica, uint64_t number);

    bool operator==(const MetaRecord&) const = default;
};
