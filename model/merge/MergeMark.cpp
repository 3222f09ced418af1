/*
 * Tells whether a card is marked "changed on two devices" and clears that mark. Clearing finds the
 * card's history records through the engine and drops the merge-loser flag from every version. It
 * rewrites only the records that had the flag, then removes the card from the meta record's list,
 * all inside one batch. Nothing is written when no history has the flag and the card is not
 * listed.
 */
#include "model/merge/MergeMark.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "arkstore/Arkstore.h"
#include "model/CardHistory.h"
#include "model/MetaRecord.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"

namespace merge {

bool IsChangedOnTwoDevices(const SafeDatabase& safe, const Identity& card) {
    const MetaRecord* meta = safe.Meta();
    return meta && std::find(meta->changedOnTwoDevices.begin(), meta->changedOnTwoDevices.end(),
                             card) != meta->changedOnTwoDevices.end();
}

bool ClearChangedOnTwoDevices(SafeDatabase& safe, uint32_t cardId, const Identity& card) {
    MArkDatabase* engine = safe.Engine();
    if (!engine)
        return false;
    int32_t count = 0;
    // The first call has no buffer and yields the count. The second call fills ids and may report
    // fewer records.
    if (engine->FindRecords(cardId, nullptr, &count, SafeDatabase::kKindHistory, 0xFFFF, 0) != 0 ||
        count < 0)
        return false;
    std::vector<uint32_t> ids(static_cast<size_t>(count));
    if (count > 0 &&
        engine->FindRecords(cardId, ids.data(), &count, SafeDatabase::kKindHistory, 0xFFFF, 0) != 0)
        return false;
    // Shrinks ids to the count the second call reported, never below zero.
    ids.resize(static_cast<size_t>(std::max(count, 0)));
    std::vector<std::pair<uint32_t, RecordWriter>> rewrites;
    for (uint32_t id : ids) {
        RecordReader reader;
        CardHistory history;
        // Records that fail to read, or belong to another card, are skipped.
        if (!safe.ReadRecord(id, reader) || !history.Read(reader) || history.card != card)
            continue;
        bool flagged = false;
        for (HistoryVersion& version : history.versions) {
            flagged = flagged || version.IsMergeLoser();
            version.flags &= static_cast<uint8_t>(~HistoryVersion::kMergeLoser);
        }
        if (!flagged)
            continue;
        // The versions that were flagged count toward the cap again, so older ones may drop.
        history.ApplyCap();
        rewrites.emplace_back(id, RecordWriter{});
        // A history that fails to serialize returns false before the batch begins, so nothing is
        // written.
        if (!history.Write(rewrites.back().second))
            return false;
    }
    const bool marked = IsChangedOnTwoDevices(safe, card);
    if (rewrites.empty() && !marked)
        return true;
    // The batch always ends: left open, it would hold every later change of
    // the program uncommitted. A refused step leaves the mark in the meta
    // record, so the next opening tries again.
    safe.BeginBatch();
    bool ok = true;
    for (const auto& [id, writer] : rewrites)
        ok = ok && safe.WriteRecord(writer.Data(), writer.Length(), id);
    // The meta record changes only if every rewrite was taken.
    ok = ok && (!marked || safe.ChangeMeta([&](MetaRecord& meta) {
             std::erase(meta.changedOnTwoDevices, card);
         }));
    return safe.EndBatch() && ok;
}

}  // namespace merge
