// Hybrid logical clock stamps: when a version of something was made, ordered
// the same way on every copy of a safe. A stamp's clock holds UTC
// milliseconds in its upper 48 bits and a counter in the lower 16, so a new
// stamp can always be made after the highest one seen, whatever the device's
// clock says; the replica tag breaks ties between copies.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>

class RecordReader;
class RecordWriter;

struct Stamp {
    uint64_t clock = 0;    // 0: never changed
    uint32_t replica = 0;  // the first 4 bytes of the writer's replica identity

    auto operator<=>(const Stamp&) const = default;
    bool operator==(const Stamp&) const = default;

    bool IsNever() const { return clock == 0; }
    // UTC milliseconds since 1970 of the clock part.
    uint64_t Millis() const { return clock >> 16; }
    static Stamp FromMillis(uint64_t millis, uint32_t replica = 0) {
        return Stamp{millis << 16, replica};
    }

    // 12 bytes: uint64 clock, uint32 replica tag.
    bool Read(RecordReader& reader);
    bool Write(RecordWriter& writer) const;
};

// One copy's clock: makes new stamps and learns the stamps it meets (its own
// files at the unlock, another copy's in a merge).
class StampClock {
public:
    // UTC milliseconds since 1970; unset: the host's clock.
    using UtcMillis = std::function<uint64_t()>;

    void SetSource(UtcMillis source) { source_ = std::move(source); }
    void SetReplica(uint32_t replica) { replica_ = replica; }
    uint32_t Replica() const { return replica_; }

    // The larger of (now << 16) and the highest clock seen + 1; remembered.
    Stamp Next();
    // A clock met in the safe or a merge: every later Next orders after it.
    void See(uint64_t clock);
    void See(const Stamp& stamp) { See(stamp.clock); }
    uint64_t Highest() const { return highest_; }

    static uint64_t HostMillis();

private:
    UtcMillis source_;
    uint32_t replica_ = 0;
    uint64_t highest_ = 0;
};
