// Writes a merged image into the copy whose image `ours` was loaded from:
// objects ours had keep their records (rewritten only when they changed),
// new ones get new records, folders that became aliases of another lose
// theirs once their cards moved. Nothing is written when nothing changed.
#pragma once

#include <cstdint>

#include "model/merge/SafeImage.h"

class SafeDatabase;

namespace merge {

// Call inside a batch the caller opened (SafeDatabase::BeginBatch), with
// the safe's meta record loaded (LoadFolders): true when every write was
// taken, and the caller then ends the batch; false when one was refused, and
// the caller must close the safe without ending the batch, which forgets
// every change of it. The safe's clock moves past the merged highest clock,
// and the meta record takes the merge's clock as its last merge.
bool ApplyImage(SafeDatabase& safe, const SafeImage& ours, const SafeImage& merged);

// Whether applying merged over ours would write anything.
bool ChangesAnything(const SafeImage& ours, const SafeImage& merged);

// How many index entries ApplyImage takes from the engine before its batch
// commits: one per record it adds, and one per record it rewrites (a holder
// of the old chain until the commit), the meta record's included; 0 when
// nothing changes.
int32_t BatchEntries(const SafeImage& ours, const SafeImage& merged);

// The meta record a write of merged leaves in the safe: the safe's own (its
// lineage and sync key) with merged's replicas and marks, and as highest
// clock and last merge the clock of a new stamp past every stamp merged
// holds (the safe's clock moves there). Needs the safe's meta record loaded.
MetaRecord MergedMeta(SafeDatabase& safe, const MetaRecord& merged);

}  // namespace merge
