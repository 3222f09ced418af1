// Adds an import plan to an unlocked safe as one batch: either every folder
// and card is stored, or (a write failed) the batch is never committed and
// the safe's index stays as it was.
#pragma once

#include <cstddef>

#include "cli/ImportPlan.h"

class FolderList;
class SafeDatabase;

namespace cli {

// The index entries the plan takes: one for each card and one for each
// folder the safe does not have yet.
struct PlanRecords {
    size_t newFolders = 0;
    size_t cards = 0;
};
PlanRecords CountRecords(FolderList& folders, const ImportPlan& plan);

// Folders of the plan go into the folder of the same name (compared as the
// program compares folder names) or into a new one. False when a write
// failed: the caller must then end the engine object without saving (the
// batch is left open, so its changes are never saved).
bool ApplyPlan(SafeDatabase& database, FolderList& folders, const ImportPlan& plan);

}  // namespace cli
