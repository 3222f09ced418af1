// The merge of two copies of one safe (arkstore/MERGE.md): a pure function
// of two images that loses no version of anything and gives the same
// content whichever copy runs it, in whatever order and grouping copies are
// merged. It makes no stamp: the copy that writes the result moves its
// clock past the result's highest clock.
#pragma once

#include <string>
#include <vector>

#include "model/Identity.h"
#include "model/merge/SafeImage.h"

namespace merge {

// What a merge did to "ours", object by object, for the user.
struct MergeReport {
    enum class What {
        kCreated,   // an object ours did not have
        kChanged,   // a field, the note, the icon, the name or the order
        kMoved,     // a card in another folder
        kDeleted,   // live in ours, deleted (or gone for good) in the result
        kRestored,  // deleted in ours, live in the result
        kKept,      // deleted on one side, kept: changed after the deletion
        kMarked,    // newly marked "changed on two devices"
        kJoined,    // a folder of ours that became one with a folder of theirs
    };
    enum class Object { kCard, kFolder, kTemplate };
    struct Line {
        What what;
        Object object;
        Identity identity;
        std::u16string name;  // the card's title, folder's or template's name
    };
    std::vector<Line> lines;

    size_t Count(What what) const;
    bool Empty() const { return lines.empty(); }
};

struct MergeResult {
    SafeImage image;  // engine ids: those of ours, 0 for objects new to ours
    MergeReport report;
};

// Merges theirs into ours. Both must be of one lineage (the caller checks:
// copies of two safes are never merged). The result keeps ours' sync key.
MergeResult Merge(const SafeImage& ours, const SafeImage& theirs);

// The history cap a merge applies after the union of two histories.
inline constexpr size_t kMergeHistoryCap = CardHistory::kDefaultCap;

}  // namespace merge
