#include "cli/ImageSteps.h"

#include "cli/CliError.h"
#include "cli/Exporters.h"
#include "cli/MergeReportText.h"
#include "cli/SafeSession.h"
#include "model/merge/ApplyImage.h"

namespace cli {

void LoadImageOrRefuse(SafeDatabase& safe, merge::SafeImage& image, const std::string& which,
                       const std::string& nothing) {
    switch (merge::LoadImage(safe, image)) {
        case merge::LoadResult::kLoaded:
            return;
        case merge::LoadResult::kDamaged:
            throw CliError(kExitDamaged, which +
                                             " has records that cannot be read; open it in zafora "
                                             "to repair it first (" +
                                             nothing + ")");
        default:
            throw CliError(kExitDamaged, which + " cannot be read (" + nothing + ")");
    }
}

bool WriteMerged(SafeSession& session, const merge::SafeImage& mine, const merge::SafeImage& result,
                 const Identity& lineage) {
    SafeDatabase& safe = session.Database();
    safe.BeginBatch();
    if ((lineage.IsZero() || safe.AdoptLineage(lineage)) && merge::ApplyImage(safe, mine, result) &&
        safe.EndBatch())
        return true;
    // Closed before its batch ended: the engine forgets the batch.
    session.Close();
    return false;
}

void PrintMerged(std::ostream& out, const merge::MergeReport& report, bool dryRun) {
    PrintMergeLines(out, report);
    out << (dryRun ? "would merge: " : "merged: ");
    PrintMergeCounts(out, report);
    out << (dryRun ? " (nothing was written)" : "") << '\n';
}

std::string ExportWithHistory(SafeSession& session) {
    SafeDatabase& safe = session.Database();
    if (safe.Format() != 3 || !safe.Meta())
        throw CliError(kExitUsage,
                       "--with-history: this safe is of an earlier format, which keeps no "
                       "history; open it once in zafora, which upgrades it, or export without "
                       "--with-history");
    merge::SafeImage image;
    LoadImageOrRefuse(safe, image, "this safe", "nothing was exported");
    return ExportJson(session.Folders(), safe.Meta(), &image);
}

}  // namespace cli
