// What a merge changed in the copy that runs it, object by object.
#pragma once

#include "model/merge/Merge.h"

namespace merge {

// Compares ours with the merged image; theirs tells the deletions that the
// merge overruled.
MergeReport BuildReport(const SafeImage& ours, const SafeImage& theirs, const SafeImage& merged);

}  // namespace merge
