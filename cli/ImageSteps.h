// The steps over whole-safe images that merge, import and export share:
// loading a safe's image, writing a merged one back, and the report.
#pragma once

#include <ostream>
#include <string>

#include "model/merge/Merge.h"

class SafeDatabase;

namespace cli {

class SafeSession;

// Loads the unlocked safe's image, or throws CliError (exit 2) naming
// `which` ("this safe") and ending with `nothing` ("nothing was merged").
void LoadImageOrRefuse(SafeDatabase& safe, merge::SafeImage& image, const std::string& which,
                       const std::string& nothing);

// Writes result over the safe whose image mine is, as one commit (one
// batch, or a new safe written under password and switched in when the
// batch would not fit); false, with nothing written and the session closed,
// when a write was refused. A non-zero lineage is adopted in the same
// commit (an export restored into an empty safe).
bool WriteMerged(SafeSession& session, const merge::SafeImage& mine, const merge::SafeImage& result,
                 const char16_t* password, const Identity& lineage = {});

// The report's lines, then "merged: <counts>" ("would merge: ... (nothing
// was written)" for a dry run).
void PrintMerged(std::ostream& out, const merge::MergeReport& report, bool dryRun);

// `export --format json --with-history` of the unlocked safe: refused
// (exit 64) for a safe of the earlier format, which keeps no history.
std::string ExportWithHistory(SafeSession& session);

}  // namespace cli
