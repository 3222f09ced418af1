/*
 * Implements the sync key's guarded copy and comparison, and the meta record's binary layout. Read
 * and Write walk the same field order: format, lineage, the raw 32-byte key, highest clock, last
 * merge, the replica list, the changed-on-two-devices identities and the no-warning marks, with
 * each list behind its count. LastBundle and MergedBundle keep one entry per replica in the
 * replica list.
 */
#include "model/MetaRecord.h"

#include <sodium.h>

#include <cstring>

#include "model/CardBody.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"

SyncKey& SyncKey::operator=(const SyncKey& other) {
    // Self-assignment returns early; otherwise a copy that cannot get memory leaves this key unset
    // rather than holding old bytes.
    if (this == &other)
        return *this;
    if (!other.IsSet())
        key_.Reset();
    else if (!Assign(other.Data()))
        key_.Reset();
    return *this;
}

bool SyncKey::Generate() {
    if (!key_.Allocate(kSize))
        return false;
    randombytes_buf(key_.data(), kSize);
    return true;
}

bool SyncKey::Assign(const uint8_t* bytes) {
    if (!key_.Allocate(kSize))
        return false;
    std::memcpy(key_.data(), bytes, kSize);
    return true;
}

bool SyncKey::operator==(const SyncKey& other) const {
    if (IsSet() != other.IsSet())
        return false;
    // Two unset keys count as equal; two set keys are compared with sodium_memcmp.
    return !IsSet() || sodium_memcmp(Data(), other.Data(), kSize) == 0;
}

std::optional<MetaRecord> MetaRecord::New() {
    MetaRecord meta;
    meta.lineage = Identity::Random();
    // Only the key's guarded allocation makes New return nothing.
    if (!meta.syncKey.Generate())
        return std::nullopt;
    return meta;
}

bool MetaRecord::Read(RecordReader& reader) {
    uint16_t format = 0, replicaCount = 0;
    // Remaining is checked before the key is copied, so Assign never reads past the end of the
    // record.
    if (!reader.ReadU16(format) || format != kBodyFormat3 || !lineage.Read(reader) ||
        reader.Remaining() < SyncKey::kSize)
        return false;
    // Straight from the record into guarded memory.
    if (!syncKey.Assign(reader.Data() + reader.Position()) ||
        !reader.SetPosition(reader.Position() + SyncKey::kSize))
        return false;
    if (!reader.ReadU64(highestClock) || !reader.ReadU64(lastMerge) ||
        !reader.ReadU16(replicaCount) || replicaCount > reader.Remaining() / 24)
        return false;
    replicas.assign(replicaCount, ReplicaBundle{});
    for (ReplicaBundle& r : replicas)
        if (!r.replica.Read(reader) || !reader.ReadU64(r.lastBundle))
            return false;
    uint32_t count = 0;
    // 16 bytes per identity bound the count the same way.
    if (!reader.ReadU32(count) || count > reader.Remaining() / 16)
        return false;
    changedOnTwoDevices.assign(count, Identity{});
    for (Identity& card : changedOnTwoDevices)
        if (!card.Read(reader))
            return false;
    // 18 bytes per mark: a 16-byte identity and 2 bytes of flags.
    if (!reader.ReadU32(count) || count > reader.Remaining() / 18)
        return false;
    doNotWarn.assign(count, NoWarning{});
    for (NoWarning& entry : doNotWarn)
        if (!entry.card.Read(reader) || !reader.ReadU16(entry.flags))
            return false;
    // Bytes left over make the record invalid.
    return reader.Remaining() == 0;
}

bool MetaRecord::Write(RecordWriter& writer) const {
    // A record refused by these checks writes no byte at all.
    if (!syncKey.IsSet() || replicas.size() > 0xFFFF || changedOnTwoDevices.size() > UINT32_MAX ||
        doNotWarn.size() > UINT32_MAX)
        return false;
    if (!writer.WriteU16(kBodyFormat3) || !lineage.Write(writer) ||
        !writer.WriteBytes(syncKey.Data(), SyncKey::kSize) || !writer.WriteU64(highestClock) ||
        !writer.WriteU64(lastMerge) || !writer.WriteU16(static_cast<uint16_t>(replicas.size())))
        return false;
    for (const ReplicaBundle& r : replicas)
        if (!r.replica.Write(writer) || !writer.WriteU64(r.lastBundle))
            return false;
    if (!writer.WriteU32(static_cast<uint32_t>(changedOnTwoDevices.size())))
        return false;
    for (const Identity& card : changedOnTwoDevices)
        if (!card.Write(writer))
            return false;
    if (!writer.WriteU32(static_cast<uint32_t>(doNotWarn.size())))
        return false;
    for (const NoWarning& entry : doNotWarn)
        if (!entry.card.Write(writer) || !writer.WriteU16(entry.flags))
            return false;
    return true;
}

uint64_t MetaRecord::LastBundle(const Identity& replica) const {
    for (const ReplicaBundle& r : replicas)
        if (r.replica == replica)
            return r.lastBundle;
    return 0;
}

void MetaRecord::MergedBundle(const Identity& replica, uint64_t number) {
    for (ReplicaBundle& r : replicas)
        if (r.replica == replica) {
            r.lastBundle = std::max(r.lastBundle, number);
            return;
        }
    // A replica not yet seen is appended, so each replica appears once in the list.
    replicas.push_back({replica, number});
}
