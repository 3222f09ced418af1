// An export of a safe of the current format brought back: into an empty
// safe with its history (restored whole), or into a copy of the same safe
// (merged by the merge's rules, as `merge` joins two device folders).
#pragma once

#include "cli/ImportPlan.h"
#include "model/merge/SafeImage.h"

class FolderList;
class SafeDatabase;

namespace cli {

class SafeSession;
struct CliEnvironment;

// Whether the import of plan into this safe is a restore or merge (true)
// or adds the plan's cards as new ones (false): a file of this safe's
// lineage merges; a file with history restores into an empty safe of the
// current format. An import --folder always adds new cards.
bool ImportMerges(SafeDatabase& safe, FolderList& folders, const ImportPlan& plan);

// The file as a copy of the safe: its folders, cards (as the file holds
// them, before long values were split), histories, deleted folders and
// cards, deletions and card marks. A plain version 2 file has no history
// and no deletions: merged, it deletes nothing.
merge::SafeImage ImageOfPlan(const ImportPlan& plan);

// Restores or merges (ImportMerges was true) and prints what it did;
// throws CliError when the safe cannot be read or written (nothing written).
int MergeImport(SafeSession& session, const ImportPlan& plan, const CliEnvironment& env,
                const char16_t* password);

}  // namespace cli
