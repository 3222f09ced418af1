/*
 * Keeps the deletions record as two sorted vectors and reads, writes and merges it. Lookups and
 * inserts use binary search, so both vectors must stay ordered by their key. Normalize restores
 * order and one newest entry per identity after bulk input, with Newer deciding which duplicate
 * wins. AddAlias keeps every survivor a non-alias, which lets Resolve take a single step. Read and
 * Merge pass all input through these, so the order of the input never changes the result.
 */
#include "model/DeletionsRecord.h"

#include <algorithm>
#include <tuple>

#include "model/CardBody.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"

namespace {

// The bytes one deletion entry takes as written (identity, kind byte, stamp). Read divides the
// remaining bytes by this, so a damaged count cannot make assign allocate more entries than the
// record could hold.
constexpr size_t kDeletedSize = 16 + 1 + 12;
constexpr size_t kAliasSize = 16 + 16;

template <typename T, typename Key>
auto LowerBound(T& entries, const Identity& identity, Key key) {
    // Binary search over a vector already ordered by what key returns.
    return std::lower_bound(entries.begin(), entries.end(), identity,
                            [&](const auto& entry, const Identity& id) { return key(entry) < id; });
}

bool Newer(const DeletedObject& a, const DeletedObject& b) {
    // The same on every copy whatever the order: the newer stamp, and of
    // two equal stamps the higher kind.
    return std::tie(a.stamp, a.kind) > std::tie(b.stamp, b.kind);
}

// Sorts by identity and keeps the newest entry of each.
void Normalize(std::vector<DeletedObject>& deleted) {
    // Within one identity the newest entry sorts first, and unique keeps the first of each run:
    // (X, stamp 5) and (X, stamp 9) leave only stamp 9.
    std::sort(deleted.begin(), deleted.end(), [](const DeletedObject& a, const DeletedObject& b) {
        return a.identity != b.identity ? a.identity < b.identity : Newer(a, b);
    });
    deleted.erase(std::unique(deleted.begin(), deleted.end(),
                              [](const DeletedObject& a, const DeletedObject& b) {
                                  return a.identity == b.identity;
                              }),
                  deleted.end());
}

}  // namespace

bool DeletionsRecord::Read(RecordReader& reader) {
    uint16_t format = 0;
    uint32_t count = 0;
    deleted.clear();
    aliases.clear();
    if (!reader.ReadU16(format) || format != kBodyFormat3 || !reader.ReadU32(count) ||
        count > reader.Remaining() / kDeletedSize)
        return false;
    deleted.assign(count, DeletedObject{});
    for (DeletedObject& object : deleted)
        if (!object.identity.Read(reader) || !reader.ReadU8(object.kind) ||
            !object.stamp.Read(reader))
            return false;
    // A record from elsewhere may hold entries out of order or twice; Add and Find need them
    // sorted and single.
    Normalize(deleted);
    if (!reader.ReadU32(count) || count > reader.Remaining() / kAliasSize)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        FolderAlias alias;
        if (!alias.alias.Read(reader) || !alias.survivor.Read(reader))
            return false;
        // Aliases go through AddAlias rather than straight into the vector, so they end up ordered
        // with every survivor resolved.
        AddAlias(alias.alias, alias.survivor);
    }
    return reader.Remaining() == 0;
}

bool DeletionsRecord::Write(RecordWriter& writer) const {
    // Counts are stored as 32-bit values, so a larger vector cannot be written.
    if (deleted.size() > UINT32_MAX || aliases.size() > UINT32_MAX ||
        !writer.WriteU16(kBodyFormat3) || !writer.WriteU32(static_cast<uint32_t>(deleted.size())))
        return false;
    for (const DeletedObject& object : deleted)
        if (!object.identity.Write(writer) || !writer.WriteByte(object.kind) ||
            !object.stamp.Write(writer))
            return false;
    if (!writer.WriteU32(static_cast<uint32_t>(aliases.size())))
        return false;
    for (const FolderAlias& alias : aliases)
        if (!alias.alias.Write(writer) || !alias.survivor.Write(writer))
            return false;
    return true;
}

void DeletionsRecord::Add(const DeletedObject& object) {
    auto at = LowerBound(deleted, object.identity,
                         [](const DeletedObject& d) -> const Identity& { return d.identity; });
    if (at == deleted.end() || at->identity != object.identity) {
        deleted.insert(at, object);
        return;
    }
    // An identity already present keeps whichever deletion Newer prefers, whatever order the two
    // arrive in.
    if (Newer(object, *at))
        *at = object;
}

const DeletedObject* DeletionsRecord::Find(const Identity& identity) const {
    auto at = LowerBound(deleted, identity,
                         [](const DeletedObject& d) -> const Identity& { return d.identity; });
    return at != deleted.end() && at->identity == identity ? &*at : nullptr;
}

Identity DeletionsRecord::Resolve(const Identity& identity) const {
    // Aliases point straight at a survivor, so one step is the whole chain.
    auto at = LowerBound(aliases, identity,
                         [](const FolderAlias& a) -> const Identity& { return a.alias; });
    return at != aliases.end() && at->alias == identity ? at->survivor : identity;
}

void DeletionsRecord::AddAlias(const Identity& alias, const Identity& survivor) {
    // Example, taking A as the lower identity: with C→B stored, AddAlias(B, A) resolves to B and
    // A, and A wins. C is then redirected to A and B→A is inserted, so no chain is left.
    const Identity a = Resolve(alias), b = Resolve(survivor);
    if (a == b)
        return;
    const Identity& winner = std::min(a, b);
    const Identity& loser = std::max(a, b);
    for (FolderAlias& entry : aliases)
        if (entry.survivor == loser)
            entry.survivor = winner;
    auto at =
        LowerBound(aliases, loser, [](const FolderAlias& x) -> const Identity& { return x.alias; });
    // loser is a resolved identity and so is not an alias key yet; the insert therefore adds no
    // duplicate.
    aliases.insert(at, FolderAlias{loser, winner});
}

void DeletionsRecord::DropExpired(uint64_t nowMillis) {
    // Skips the call while nowMillis is within a year of zero, where the unsigned subtraction
    // below would wrap.
    if (nowMillis <= kKeepMillis)
        return;
    const uint64_t oldest = nowMillis - kKeepMillis;
    std::erase_if(deleted, [&](const DeletedObject& d) { return d.stamp.Millis() < oldest; });
}

void DeletionsRecord::Merge(const DeletionsRecord& other) {
    // Appending and then normalizing keeps, for each identity, the newer stamp of the two copies.
    deleted.insert(deleted.end(), other.deleted.begin(), other.deleted.end());
    Normalize(deleted);
    for (const FolderAlias& alias : other.aliases)
        AddAlias(alias.alias, alias.survivor);
}
