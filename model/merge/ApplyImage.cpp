/*
 * Applies a merged SafeImage over the image read from the safe by writing only what differs.
 * ChangesAnything decides whether any write is needed. Walk lists the writes in the order records
 * need them (folders, cards with histories, removals, templates, deletions) and sends them to a
 * sink. EngineSink performs those writes on the SafeDatabase, while EntryCount only counts them
 * for BatchEntries. ApplyImage writes the meta record from MergedMeta after everything else.
 */
#include "model/merge/ApplyImage.h"

#include <map>

#include "model/MetaRecord.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"

namespace merge {

namespace {

template <typename Body>
bool WriteBody(SafeDatabase& safe, const Body& body, uint32_t& record, uint32_t parent,
               uint16_t kind) {
    RecordWriter writer;
    if (!body.Write(writer))
        return false;
    // A nonzero record is rewritten in place. Zero adds a new record under parent with this kind
    // and returns its id through record.
    if (record != 0)
        return safe.WriteRecord(writer.Data(), writer.Length(), record);
    return safe.AddRecord(writer.Data(), writer.Length(), parent, kind, record);
}

bool SameMetaContent(const MetaRecord& a, const MetaRecord& b) {
    // Only these meta fields are compared, so a merge that changes nothing else writes nothing.
    return a.highestClock == b.highestClock && a.replicas == b.replicas &&
           a.changedOnTwoDevices == b.changedOnTwoDevices && a.doNotWarn == b.doNotWarn;
}

}  // namespace

bool ChangesAnything(const SafeImage& ours, const SafeImage& merged) {
    // With equal counts and every merged identity found in ours, the identity sets are equal, so
    // entries found only in ours need no separate check.
    if (!(ours.deletions == merged.deletions) || !SameMetaContent(ours.meta, merged.meta) ||
        ours.folders.size() != merged.folders.size() || ours.cards.size() != merged.cards.size() ||
        ours.templates.size() != merged.templates.size())
        return true;
    for (const auto& [identity, folder] : merged.folders) {
        auto was = ours.folders.find(identity);
        if (was == ours.folders.end() || !(was->second.body == folder.body))
            return true;
    }
    for (const auto& [identity, card] : merged.cards) {
        auto was = ours.cards.find(identity);
        if (was == ours.cards.end() || !(was->second.body == card.body) ||
            was->second.folder != card.folder || !(was->second.history == card.history))
            return true;
    }
    for (const auto& [identity, entry] : merged.templates) {
        auto was = ours.templates.find(identity);
        if (was == ours.templates.end() || !(was->second.body == entry.body))
            return true;
    }
    return false;
}

namespace {

// Tells the writes that put merged in place of ours to a sink, in the order
// they are made: Write (record 0: a new one, given its id), SetParent, Delete.
template <typename Sink>
bool Walk(const SafeImage& ours, const SafeImage& merged, Sink& sink) {
    std::map<Identity, uint32_t> folderRecords;
    for (const auto& [identity, folder] : merged.folders) {
        // Folders go first so that every merged folder, new ones included, has a record id in
        // folderRecords before a card needs it as its parent.
        uint32_t record = folder.record;
        auto was = ours.folders.find(identity);
        const bool same = was != ours.folders.end() && was->second.body == folder.body;
        if (!same && !sink.Write(folder.body, record, 0, SafeDatabase::kKindFolder))
            return false;
        folderRecords[identity] = record;
    }
    for (const auto& [identity, card] : merged.cards) {
        auto parent = folderRecords.find(card.folder);
        // A card whose folder is not in the merged image stops the walk with failure.
        if (parent == folderRecords.end())
            return false;
        uint32_t record = card.record;
        auto was = ours.cards.find(identity);
        const ImageCard* old = was != ours.cards.end() ? &was->second : nullptr;
        if ((!old || !(old->body == card.body)) &&
            !sink.Write(card.body, record, parent->second, SafeDatabase::kKindCard))
            return false;
        // An existing card that changed folder is moved; a new card already got its parent when it
        // was added.
        if (old && old->folder != card.folder && !sink.SetParent(record, parent->second))
            return false;
        uint32_t history = card.historyRecord;
        // An empty history removes the card's history record if there is one. Otherwise the
        // history is written as a child of the card's record when it is new or changed.
        if (card.history.versions.empty()) {
            if (history != 0 && !sink.Delete(history))
                return false;
        } else if ((!old || !(old->history == card.history)) &&
                   !sink.Write(card.history, history, record, SafeDatabase::kKindHistory)) {
            return false;
        }
    }
    // Cards gone from the image (only a copy's own purge takes one away).
    for (const auto& [identity, card] : ours.cards) {
        if (merged.cards.count(identity))
            continue;
        // The history record is deleted before its card.
        if ((card.historyRecord != 0 && !sink.Delete(card.historyRecord)) ||
            !sink.Delete(card.record))
            return false;
    }
    // Folders joined to another: their cards are in the survivor now.
    for (const auto& [identity, folder] : ours.folders)
        if (!merged.folders.count(identity) && !sink.Delete(folder.record))
            return false;
    for (const auto& [identity, entry] : merged.templates) {
        uint32_t record = entry.record;
        auto was = ours.templates.find(identity);
        if ((was == ours.templates.end() || !(was->second.body == entry.body)) &&
            !sink.Write(entry.body, record, 0, SafeDatabase::kKindTemplate))
            return false;
    }
    if (!(ours.deletions == merged.deletions)) {
        // The deletions record is rewritten as a whole when it differs; a deletionsRecord of 0
        // adds it.
        uint32_t record = ours.deletionsRecord;
        if (!sink.Write(merged.deletions, record, 0, SafeDatabase::kKindDeletions))
            return false;
    }
    return true;
}

struct EngineSink {
    SafeDatabase& safe;
    template <typename Body>
    bool Write(const Body& body, uint32_t& record, uint32_t parent, uint16_t kind) {
        return WriteBody(safe, body, record, parent, kind);
    }
    bool SetParent(uint32_t record, uint32_t parent) { return safe.SetParent(record, parent); }
    bool Delete(uint32_t record) { return safe.DeleteRecord(record, false); }
};

// Every write takes an entry: a new record its own, a rewritten one a
// holder for the chain it leaves until the commit. Deletions and moves keep
// theirs.
struct EntryCount {
    int32_t entries = 0;
    // New records get ids counting down from the top of the uint32 range, so the counted walk sees
    // nonzero ids as the engine walk would.
    uint32_t nextRecord = 0xFFFFFFFFu;
    template <typename Body>
    bool Write(const Body&, uint32_t& record, uint32_t, uint16_t) {
        ++entries;
        if (record == 0)
            record = nextRecord--;
        return true;
    }
    bool SetParent(uint32_t, uint32_t) { return true; }
    bool Delete(uint32_t) { return true; }
};

}  // namespace

int32_t BatchEntries(const SafeImage& ours, const SafeImage& merged) {
    if (!ChangesAnything(ours, merged))
        return 0;
    // The walk's result is ignored: if the walk stops at a card without a folder, only the writes
    // before it are counted.
    EntryCount count;
    (void)Walk(ours, merged, count);
    return count.entries + 1;  // and the meta record
}

bool ApplyImage(SafeDatabase& safe, const SafeImage& ours, const SafeImage& merged) {
    // A safe without a meta record is refused before any write.
    if (!safe.Meta())
        return false;
    if (!ChangesAnything(ours, merged))
        return true;
    EngineSink sink{safe};
    if (!Walk(ours, merged, sink))
        return false;
    // The meta record is built only after the walk, and ChangeMeta writes it last.
    const MetaRecord meta = MergedMeta(safe, merged.meta);
    return safe.ChangeMeta([&](MetaRecord& m) { m = meta; });
}

MetaRecord MergedMeta(SafeDatabase& safe, const MetaRecord& merged) {
    MetaRecord meta = *safe.Meta();
    // Every change made here from now on orders after what the merge brought.
    safe.Stamps().See(merged.highestClock);
    // The stamp is taken after See, and its clock goes into both highestClock and lastMerge.
    const Stamp mergedAt = safe.NewStamp();
    meta.highestClock = mergedAt.clock;
    meta.lastMerge = mergedAt.clock;
    // The replica list, the two-device changes and the warning marks come from the merge; every
    // other field stays as the safe has it.
    meta.replicas = merged.replicas;
    meta.changedOnTwoDevices = merged.changedOnTwoDevices;
    meta.doNotWarn = merged.doNotWarn;
    return meta;
}

}  // namespace merge
