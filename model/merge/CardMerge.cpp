#include "model/merge/CardMerge.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

#include "model/RecordWriter.h"

namespace merge {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes AttributeBytes(const FieldAttributes& attributes) {
    RecordWriter writer;
    attributes.Write(writer);
    return Bytes(writer.Data(), writer.Data() + writer.Length());
}

// A version's bytes without its flags: two copies of one version that
// differ only in flags are one version.
Bytes VersionKey(const HistoryVersion& version) {
    CardHistory one;
    one.versions.push_back(version);
    one.versions.front().flags = 0;
    RecordWriter writer;
    one.Write(writer);
    return Bytes(writer.Data(), writer.Data() + writer.Length());
}

struct KeyedVersion {
    Bytes key;
    HistoryVersion version;
};

// Newest first: by the closing stamp, then by the bytes.
bool NewerVersion(const KeyedVersion& a, const KeyedVersion& b) {
    return std::tie(a.version.closed, a.key) > std::tie(b.version.closed, b.key);
}

// The union of both sides' versions. A version on both sides keeps its
// merge-loser flag only when both still have it (the user saw it on one);
// its other flag bits are kept from either.
std::vector<KeyedVersion> UnionOf(const CardHistory& a, const CardHistory& b) {
    std::map<Bytes, HistoryVersion> byKey;
    auto add = [&](const HistoryVersion& version) {
        auto [at, fresh] = byKey.emplace(VersionKey(version), version);
        if (fresh)
            return;
        const uint8_t loser = at->second.flags & version.flags & HistoryVersion::kMergeLoser;
        at->second.flags = static_cast<uint8_t>(
            ((at->second.flags | version.flags) & ~HistoryVersion::kMergeLoser) | loser);
    };
    for (const HistoryVersion& version : a.versions)
        add(version);
    for (const HistoryVersion& version : b.versions)
        add(version);
    std::vector<KeyedVersion> all;
    all.reserve(byKey.size());
    for (auto& [key, version] : byKey)
        all.push_back(KeyedVersion{key, std::move(version)});
    return all;
}

// A version that a merge made for a field's losing state: one value change
// holding the whole state, closed at the state's own stamp (so that every
// copy makes the same version).
bool IsLoserVersion(const HistoryVersion& version) {
    return version.IsMergeLoser() && version.changes.size() == 1 &&
           version.changes[0].what == ChangeKind::kValue &&
           version.changes[0].fieldId != FieldState::kCardId &&
           version.closed == version.changes[0].earlier.stamp;
}

HistoryVersion LoserVersion(const FieldState& state) {
    HistoryVersion version;
    version.closed = state.stamp;
    version.flags = HistoryVersion::kMergeLoser;
    HistoryChange change;
    change.fieldId = state.id;
    change.what = ChangeKind::kValue;
    change.earlier = state;
    version.changes.push_back(std::move(change));
    return version;
}

// Whether a change's earlier state is one the change replaced (or removed).
// An "added" change holds the state its version left: a state that lost to
// another made apart (fields added apart under one id) is not closed by it.
bool HoldsFieldState(ChangeKind what) {
    return what >= ChangeKind::kValue && what <= ChangeKind::kRemoved && what != ChangeKind::kAdded;
}

// The field's states known on either side: its current ones and the losing
// ones an earlier merge put into the history.
using Candidates = std::map<uint16_t, std::vector<FieldState>>;

void AddCandidate(Candidates& candidates, const FieldState& state) {
    auto& states = candidates[state.id];
    if (std::find(states.begin(), states.end(), state) == states.end())
        states.push_back(state);
}

// The order of the fields: the side with the newer layout stamp (of equal
// stamps, the larger list of ids) lists its fields first; the others follow
// by id.
const CardBody& LayoutWinner(const CardBody& a, const CardBody& b) {
    auto ids = [](const CardBody& body) {
        std::vector<uint16_t> list;
        for (const FieldState& field : body.fields)
            list.push_back(field.id);
        return list;
    };
    if (a.layoutStamp != b.layoutStamp)
        return a.layoutStamp > b.layoutStamp ? a : b;
    return ids(a) >= ids(b) ? a : b;
}

}  // namespace

bool NewerField(const FieldState& a, const FieldState& b) {
    if (a.stamp != b.stamp)
        return a.stamp > b.stamp;
    if (a.type != b.type)
        return a.type > b.type;
    if (a.name != b.name)
        return a.name > b.name;
    if (a.value != b.value)
        return a.value > b.value;
    return AttributeBytes(a.attributes) > AttributeBytes(b.attributes);
}

Stamp LastChange(const CardBody& body) {
    Stamp last = std::max({body.iconStamp, body.folderStamp, body.layoutStamp, body.note.stamp});
    for (const FieldState& field : body.fields)
        last = std::max(last, field.stamp);
    for (const RemovedField& removed : body.removed)
        last = std::max(last, removed.stamp);
    return last;
}

bool HasMergeLoser(const CardHistory& history) {
    return std::any_of(history.versions.begin(), history.versions.end(),
                       [](const HistoryVersion& v) { return v.IsMergeLoser(); });
}

ImageCard MergeCard(const ImageCard& a, const ImageCard& b, size_t cap) {
    ImageCard result;
    result.record = a.record;
    result.historyRecord = a.historyRecord;
    CardBody& body = result.body;
    body.identity = a.body.identity;
    body.deleted = a.body.deleted;

    // Icon and folder: each the newer by its own stamp.
    const bool iconA =
        std::tie(a.body.iconStamp, a.body.icon) >= std::tie(b.body.iconStamp, b.body.icon);
    body.icon = iconA ? a.body.icon : b.body.icon;
    body.iconStamp = iconA ? a.body.iconStamp : b.body.iconStamp;
    const bool folderA =
        std::tie(a.body.folderStamp, a.folder) >= std::tie(b.body.folderStamp, b.folder);
    result.folder = folderA ? a.folder : b.folder;
    body.folderStamp = folderA ? a.body.folderStamp : b.body.folderStamp;
    const CardBody& layout = LayoutWinner(a.body, b.body);
    body.layoutStamp = layout.layoutStamp;
    body.nextFieldId = std::max(a.body.nextFieldId, b.body.nextFieldId);

    // Removals: per field the newest.
    std::map<uint16_t, Stamp> removed;
    for (const CardBody* side : {&a.body, &b.body})
        for (const RemovedField& entry : side->removed) {
            Stamp& at = removed[entry.id];
            at = std::max(at, entry.stamp);
        }
    for (const auto& [id, stamp] : removed)
        body.removed.push_back(RemovedField{id, stamp});

    // History: the union, split into ordinary versions (capped) and those a
    // merge lost.
    std::vector<KeyedVersion> all = UnionOf(a.history, b.history);
    std::sort(all.begin(), all.end(), NewerVersion);
    Candidates candidates;
    for (const CardBody* side : {&a.body, &b.body}) {
        AddCandidate(candidates, side->note);
        for (const FieldState& field : side->fields)
            AddCandidate(candidates, field);
    }
    std::vector<KeyedVersion> kept;
    size_t ordinary = 0;
    for (KeyedVersion& entry : all) {
        if (IsLoserVersion(entry.version)) {
            AddCandidate(candidates, entry.version.changes[0].earlier);
            continue;
        }
        if (!entry.version.IsMergeLoser() && ++ordinary > cap)
            continue;
        kept.push_back(std::move(entry));
    }
    // The field states the kept ordinary versions hold.
    std::map<uint16_t, std::vector<const FieldState*>> known;
    for (const KeyedVersion& entry : kept)
        if (!entry.version.IsMergeLoser())
            for (const HistoryChange& change : entry.version.changes)
                if (HoldsFieldState(change.what) && change.fieldId != FieldState::kCardId)
                    known[change.fieldId].push_back(&change.earlier);
    auto held = [&](const FieldState& state) {
        auto at = known.find(state.id);
        if (at == known.end())
            return false;
        return std::any_of(at->second.begin(), at->second.end(), [&](const FieldState* earlier) {
            // The earlier state of a change carries the change's field id.
            return earlier->stamp == state.stamp && earlier->type == state.type &&
                   earlier->name == state.name && earlier->value == state.value &&
                   earlier->attributes == state.attributes;
        });
    };

    // Per field: the newest state wins unless a newer removal took the
    // field away; every other state the union does not hold yet becomes a
    // losing version.
    std::map<uint16_t, FieldState> current;
    std::vector<KeyedVersion> losers;  // apart: `known` points into `kept`
    for (auto& [id, states] : candidates) {
        const FieldState* newest = &states.front();
        for (const FieldState& state : states)
            if (NewerField(state, *newest))
                newest = &state;
        auto removal = removed.find(id);
        const bool stays = id == FieldState::kNoteId || removal == removed.end() ||
                           newest->stamp > removal->second;
        if (stays)
            current[id] = *newest;
        for (const FieldState& state : states) {
            if (stays && &state == newest)
                continue;
            if (held(state))
                continue;
            HistoryVersion loser = LoserVersion(state);
            Bytes key = VersionKey(loser);
            losers.push_back(KeyedVersion{std::move(key), std::move(loser)});
        }
    }
    body.note = current.count(FieldState::kNoteId) ? current[FieldState::kNoteId] : FieldState{};
    current.erase(FieldState::kNoteId);
    for (const FieldState& field : layout.fields) {
        auto at = current.find(field.id);
        if (at == current.end())
            continue;
        body.fields.push_back(at->second);
        current.erase(at);
    }
    // A field the newer layout does not list goes after the listed field of
    // the largest id below its own (first when none), after the unlisted ones
    // already there: merged again with a third copy, the order comes out
    // the same.
    const size_t listed = body.fields.size();
    std::vector<bool> unlisted(listed, false);
    for (auto& [id, state] : current) {
        size_t at = 0;
        uint16_t anchor = 0;
        for (size_t i = 0; i < body.fields.size(); ++i)
            if (!unlisted[i] && body.fields[i].id < id && body.fields[i].id >= anchor) {
                anchor = body.fields[i].id;
                at = i + 1;
            }
        while (at < body.fields.size() && unlisted[at])
            ++at;
        body.fields.insert(body.fields.begin() + static_cast<ptrdiff_t>(at), state);
        unlisted.insert(unlisted.begin() + static_cast<ptrdiff_t>(at), true);
    }

    known.clear();
    std::move(losers.begin(), losers.end(), std::back_inserter(kept));
    std::sort(kept.begin(), kept.end(), NewerVersion);
    result.history.card = body.identity;
    for (KeyedVersion& entry : kept)
        result.history.versions.push_back(std::move(entry.version));
    return result;
}

}  // namespace merge
