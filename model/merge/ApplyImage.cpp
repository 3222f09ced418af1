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
    if (record != 0)
        return safe.WriteRecord(writer.Data(), writer.Length(), record);
    return safe.AddRecord(writer.Data(), writer.Length(), parent, kind, record);
}

bool SameMetaContent(const MetaRecord& a, const MetaRecord& b) {
    return a.highestClock == b.highestClock && a.replicas == b.replicas &&
           a.changedOnTwoDevices == b.changedOnTwoDevices && a.doNotWarn == b.doNotWarn;
}

}  // namespace

bool ChangesAnything(const SafeImage& ours, const SafeImage& merged) {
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

bool ApplyImage(SafeDatabase& safe, const SafeImage& ours, const SafeImage& merged) {
    if (!safe.Meta())
        return false;
    if (!ChangesAnything(ours, merged))
        return true;
    std::map<Identity, uint32_t> folderRecords;
    for (const auto& [identity, folder] : merged.folders) {
        uint32_t record = folder.record;
        auto was = ours.folders.find(identity);
        const bool same = was != ours.folders.end() && was->second.body == folder.body;
        if (!same && !WriteBody(safe, folder.body, record, 0, SafeDatabase::kKindFolder))
            return false;
        folderRecords[identity] = record;
    }
    for (const auto& [identity, card] : merged.cards) {
        auto parent = folderRecords.find(card.folder);
        if (parent == folderRecords.end())
            return false;
        uint32_t record = card.record;
        auto was = ours.cards.find(identity);
        const ImageCard* old = was != ours.cards.end() ? &was->second : nullptr;
        if ((!old || !(old->body == card.body)) &&
            !WriteBody(safe, card.body, record, parent->second, SafeDatabase::kKindCard))
            return false;
        if (old && old->folder != card.folder && !safe.SetParent(record, parent->second))
            return false;
        uint32_t history = card.historyRecord;
        if (card.history.versions.empty()) {
            if (history != 0 && !safe.DeleteRecord(history, false))
                return false;
        } else if ((!old || !(old->history == card.history)) &&
                   !WriteBody(safe, card.history, history, record, SafeDatabase::kKindHistory)) {
            return false;
        }
    }
    // Cards gone from the image (only a copy's own purge takes one away).
    for (const auto& [identity, card] : ours.cards) {
        if (merged.cards.count(identity))
            continue;
        if ((card.historyRecord != 0 && !safe.DeleteRecord(card.historyRecord, false)) ||
            !safe.DeleteRecord(card.record, false))
            return false;
    }
    // Folders joined to another: their cards are in the survivor now.
    for (const auto& [identity, folder] : ours.folders)
        if (!merged.folders.count(identity) && !safe.DeleteRecord(folder.record, false))
            return false;
    for (const auto& [identity, entry] : merged.templates) {
        uint32_t record = entry.record;
        auto was = ours.templates.find(identity);
        if ((was == ours.templates.end() || !(was->second.body == entry.body)) &&
            !WriteBody(safe, entry.body, record, 0, SafeDatabase::kKindTemplate))
            return false;
    }
    if (!(ours.deletions == merged.deletions)) {
        uint32_t record = ours.deletionsRecord;
        if (!WriteBody(safe, merged.deletions, record, 0, SafeDatabase::kKindDeletions))
            return false;
    }
    // Every change made here from now on orders after what the merge brought.
    safe.Stamps().See(merged.meta.highestClock);
    const Stamp mergedAt = safe.NewStamp();
    return safe.ChangeMeta([&](MetaRecord& meta) {
        meta.highestClock = mergedAt.clock;
        meta.lastMerge = mergedAt.clock;
        meta.replicas = merged.meta.replicas;
        meta.changedOnTwoDevices = merged.meta.changedOnTwoDevices;
        meta.doNotWarn = merged.meta.doNotWarn;
    });
}

}  // namespace merge
