#include "model/Stamp.h"

#include <chrono>

#include "model/RecordReader.h"
#include "model/RecordWriter.h"

bool Stamp::Read(RecordReader& reader) {
    return reader.Remaining() >= 12 && reader.ReadU64(clock) && reader.ReadU32(replica);
}

bool Stamp::Write(RecordWriter& writer) const {
    return writer.WriteU64(clock) && writer.WriteU32(replica);
}

uint64_t StampClock::HostMillis() {
    using namespace std::chrono;
    const auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return now > 0 ? static_cast<uint64_t>(now) : 0;
}

Stamp StampClock::Next() {
    uint64_t millis = source_ ? source_() : HostMillis();
    // Beyond 48 bits of milliseconds (the year 10889) the clock part would
    // wrap; such a clock is wrong, and only the counter moves on.
    if (millis >= (uint64_t{1} << 48))
        millis = 0;
    uint64_t clock = millis << 16;
    if (clock <= highest_)
        clock = highest_ + 1;
    highest_ = clock;
    return Stamp{clock, replica_};
}

void StampClock::See(uint64_t clock) {
    if (clock > highest_)
        highest_ = clock;
}
