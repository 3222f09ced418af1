#include "model/merge/WriteMerged.h"

#include <map>
#include <new>
#include <set>
#include <vector>

#include "arkstore/Arkstore.h"
#include "model/FolderList.h"
#include "model/MetaRecord.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"
#include "model/SafeFiles.h"
#include "model/merge/ApplyImage.h"

namespace merge {

namespace {

// Entries left free beyond what the batch counts: the engine may hand a
// rewrite's surplus blocks to a holder of their own.
constexpr int32_t kEntryMargin = 16;
// Writes the merged image into the new safe `to`, the ids of the records
// the old safe had kept. Objects new to the old safe are added first, so
// that every id the new safe hands out is known before a kept id is asked
// for: a kept id that the new safe gave already is refused, never given
// twice (SwitchToNewSafe then draws a fresh safe).
class SuccessorWriter {
public:
    SuccessorWriter(SafeDatabase& old, SafeDatabase& to, const SafeImage& ours,
                    const SafeImage& merged)
        : old_(old), to_(to), ours_(ours), merged_(merged) {}

    bool Write(const MetaRecord& meta) {
        for (const auto& [identity, folder] : merged_.folders)
            if (auto was = ours_.folders.find(identity); was != ours_.folders.end())
                folders_[identity] = was->second.record;
        for (const auto& [identity, card] : merged_.cards)
            if (auto was = ours_.cards.find(identity); was != ours_.cards.end())
                cards_[identity] = was->second.record;
        for (const bool kept : {false, true})
            if (!WriteObjects(kept))
                return false;
        return CarryOtherRecords() && to_.ChangeMeta([&](MetaRecord& m) { m = meta; });
    }

private:
    // Adds a record of body under id (0: a new one; out: the id used).
    template <typename Body>
    bool Add(const Body& body, uint32_t parent, uint16_t kind, uint32_t& id) {
        RecordWriter writer;
        return body.Write(writer) && AddBytes(writer.Data(), writer.Length(), parent, kind, id);
    }

    bool AddBytes(const void* data, size_t length, uint32_t parent, uint16_t kind, uint32_t& id) {
        if (!to_.AddRecordWithId(data, length, parent, kind, id))
            return false;
        present_.insert(id);
        return true;
    }

    // The objects whose ids are kept (kept) or new (!kept).
    bool WriteObjects(bool kept) {
        for (const auto& [identity, folder] : merged_.folders) {
            if (ours_.folders.count(identity) != (kept ? 1u : 0u))
                continue;
            uint32_t id = kept ? folders_[identity] : 0;
            if (!Add(folder.body, 0, SafeDatabase::kKindFolder, id))
                return false;
            folders_[identity] = id;
        }
        for (const auto& [identity, card] : merged_.cards) {
            if (ours_.cards.count(identity) != (kept ? 1u : 0u))
                continue;
            uint32_t id = kept ? cards_[identity] : 0;
            auto folder = folders_.find(card.folder);
            if (folder == folders_.end() ||
                !Add(card.body, folder->second, SafeDatabase::kKindCard, id))
                return false;
            cards_[identity] = id;
        }
        for (const auto& [identity, card] : merged_.cards) {
            if (card.history.versions.empty())
                continue;
            auto was = ours_.cards.find(identity);
            uint32_t id = was != ours_.cards.end() ? was->second.historyRecord : 0;
            if ((id != 0) == kept &&
                !Add(card.history, cards_[identity], SafeDatabase::kKindHistory, id))
                return false;
        }
        for (const auto& [identity, entry] : merged_.templates) {
            if (ours_.templates.count(identity) != (kept ? 1u : 0u))
                continue;
            uint32_t id = kept ? ours_.templates.at(identity).record : 0;
            if (!Add(entry.body, 0, SafeDatabase::kKindTemplate, id))
                return false;
        }
        uint32_t id = ours_.deletionsRecord;
        const bool write = id != 0 || !(ours_.deletions == merged_.deletions);
        return !write || (id != 0) != kept ||
               Add(merged_.deletions, 0, SafeDatabase::kKindDeletions, id);
    }

    // Records of kinds the merge does not know go over as they are, with
    // their ids; a parent that does not come over is dropped.
    bool CarryOtherRecords() {
        std::vector<uint32_t> ids;
        if (!old_.ListRecords(ids))
            return false;
        std::map<uint32_t, std::pair<uint32_t, uint16_t>> others;  // id → parent, kind
        for (uint32_t id : ids) {
            uint16_t kind = 0;
            uint32_t parent = 0;
            if (old_.Engine()->GetRecordKind(id, &kind) != 0 ||
                old_.Engine()->GetRecordParent(id, &parent) != 0)
                return false;
            if (kind > SafeDatabase::kKindMeta)
                others[id] = {parent, kind};
        }
        for (const auto& [id, what] : others) {
            RecordReader reader;
            if (!old_.ReadRecord(id, reader))
                return false;
            const uint32_t parent =
                present_.count(what.first) || others.count(what.first) ? what.first : 0;
            uint32_t kept = id;
            if (!AddBytes(reader.Data(), reader.Size(), parent, what.second, kept))
                return false;
        }
        return true;
    }

    SafeDatabase& old_;
    SafeDatabase& to_;
    const SafeImage& ours_;
    const SafeImage& merged_;
    std::map<Identity, uint32_t> folders_;  // identity → id in the new safe
    std::map<Identity, uint32_t> cards_;
    std::set<uint32_t> present_;
};

WriteResult WriteInOneBatch(SafeDatabase& safe, const SafeImage& ours, const SafeImage& merged,
                            const WriteOptions& options) {
    safe.BeginBatch();
    const bool ok =
        ApplyImage(safe, ours, merged) && (!options.alsoMeta || safe.ChangeMeta(options.alsoMeta));
    if (!ok || !safe.EndBatch()) {
        // Closed before its batch ended: the engine forgets the batch.
        safe.Close();
        return WriteResult::kFailed;
    }
    return WriteResult::kWritten;
}

WriteResult WriteBySwitch(SafeDatabase& safe, const SafeImage& ours, const SafeImage& merged,
                          const WriteOptions& options) {
    MetaRecord meta = MergedMeta(safe, merged.meta);
    if (options.alsoMeta)
        options.alsoMeta(meta);
    const std::u16string beside = RepairedSafePath(safe.DevicePath());
    bool switched = false;
    try {
        // Leftovers of a repair or merge that never reached its switch are
        // set aside, as the repair does, never written over.
        bool cleared = true;
        for (const char16_t* ext : kSafeExtensions)
            if (SafeFileExists(beside + ext))
                cleared = SetAsideFile(beside + ext) && cleared;
        switched =
            cleared && safe.SwitchToNewSafe(
                           beside, options.password, kPreMergeSuffix, [&](SafeDatabase& successor) {
                               SuccessorWriter writer(safe, successor, ours, merged);
                               return writer.Write(meta);
                           });
    } catch (const std::bad_alloc&) {
        switched = false;
    }
    FolderList loaded;
    if (!switched || !safe.LoadFolders(loaded)) {
        safe.Close();
        return WriteResult::kFailed;
    }
    return WriteResult::kSwitched;
}

}  // namespace

WriteResult WriteMerged(SafeDatabase& safe, const SafeImage& ours, const SafeImage& merged,
                        const WriteOptions& options) {
    if (!safe.Meta() || !safe.Engine()) {
        safe.Close();
        return WriteResult::kFailed;
    }
    const bool changes = ChangesAnything(ours, merged);
    if (!changes && !options.alsoMeta)
        return WriteResult::kWritten;
    int32_t free = options.freeEntries;
    if (free < 0) {
        MArkExtendedAccess* extended = safe.Engine()->GetExtendedAccess();
        free = extended ? extended->CountFreeEntries() : 0;
    }
    const int32_t needed = BatchEntries(ours, merged) + (options.alsoMeta ? 1 : 0);
    if (!changes || needed + kEntryMargin <= free)
        return WriteInOneBatch(safe, ours, merged, options);
    if (!options.password)
        return WriteResult::kNeedsPassword;
    return WriteBySwitch(safe, ours, merged, options);
}

}  // namespace merge
