// Writing a merge's result into the copy that ran it, as one commit: in one
// engine batch when the index can hold the batch beside the records it
// rewrites, else as a new safe written whole beside the old one and put in
// its place by the switch of files (SafeDatabase::SwitchToNewSafe).
#pragma once

#include <cstdint>
#include <functional>

#include "model/merge/SafeImage.h"

class SafeDatabase;
struct MetaRecord;

namespace merge {

struct WriteOptions {
    // The safe's password: a switch writes the new safe under it. Null: a
    // merge too large for one batch is not written (kNeedsPassword).
    const char16_t* password = nullptr;
    // Applied to the meta record in the same commit (after the merge's own
    // change of it); may be empty.
    std::function<void(MetaRecord&)> alsoMeta;
    // The index entries the batch may take; below 0: as many as the engine
    // has free. Tests set it to send a small merge through the switch.
    int32_t freeEntries = -1;
};

enum class WriteResult {
    kWritten,        // in one batch (or nothing needed writing)
    kSwitched,       // as a new safe, now open in the old one's place
    kNeedsPassword,  // too large for one batch and no password: nothing written
    kFailed,         // nothing written, and the safe is closed (the engine forgot
                     // the unfinished batch); after a switch that began, the next
                     // start completes it (FinishRepairSwitch)
};

// safe: unlocked, its meta record loaded (LoadFolders), ours its image
// (LoadImage) and merged the merge's result over it. After kSwitched the
// safe's meta record is loaded again, and records the safe had keep their
// ids; as after any merge, callers load their folder lists again. The old
// files of a switch are kept as "<file>.<date-time>.pre-merge.bak".
WriteResult WriteMerged(SafeDatabase& safe, const SafeImage& ours, const SafeImage& merged,
                        const WriteOptions& options = {});

}  // namespace merge
