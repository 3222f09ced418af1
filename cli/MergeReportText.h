// What a merge did, as the lines merge and sync print: one line per object,
// then the counts.
#pragma once

#include <ostream>

#include "model/merge/Merge.h"

namespace cli {

// One line per object of the report ("changed card \"Mail\"").
void PrintMergeLines(std::ostream& out, const merge::MergeReport& report);
// "N created, N changed, N moved, N deleted, N restored, N marked".
void PrintMergeCounts(std::ostream& out, const merge::MergeReport& report);

}  // namespace cli
