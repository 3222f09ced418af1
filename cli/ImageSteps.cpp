/*
 * Shared steps around whole-safe images. Loading turns every load result other than kLoaded into a
 * CliError with the damaged exit code. WriteMerged hands the merged image to merge::WriteMerged
 * and reports failure as false after closing the session, leaving the caller to choose the error.
 * PrintMerged writes the report lines and counts. ExportWithHistory refuses safes without history,
 * then loads the image and passes it to ExportJson.
 */
#include "cli/ImageSteps.h"

#include "cli/CliError.h"
#include "cli/Exporters.h"
#include "cli/MergeReportText.h"
#include "cli/SafeSession.h"
#include "model/MetaRecord.h"
#include "model/merge/ApplyImage.h"
#include "model/merge/WriteMerged.h"

namespace cli {

void LoadImageOrRefuse(SafeDatabase& safe, merge::SafeImage& image, const std::string& which,
                       const std::string& nothing) {
    // A damaged result adds a repair hint, and any other unsuccessful result gets a plain message.
    // Both exit as damaged.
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
                 const char16_t* password, const Identity& lineage) {
    merge::WriteOptions options;
    options.password = password;
    // A zero lineage leaves the meta record alone. The lambda captures lineage by reference, so
    // the options must not outlive this call.
    if (!lineage.IsZero())
        options.alsoMeta = [&lineage](MetaRecord& meta) { meta.lineage = lineage; };
    const merge::WriteResult written =
        merge::WriteMerged(session.Database(), mine, result, options);
    // A write into the safe's own batch and a new safe switched in both count as success.
    if (written == merge::WriteResult::kWritten || written == merge::WriteResult::kSwitched)
        return true;
    // A refused batch was forgotten with the close; nothing was written.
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
    // Only format 3 with a meta record has history to export.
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
