/*
 * Restores or merges an export into a safe of the same lineage. ImportMerges decides whether this
 * path applies. ImageOfPlan rebuilds the file as a whole-safe image. MergeImport loads this safe's
 * image, merges the file's image into it and writes the result as one commit. It then prints
 * either a restore summary or the merge report.
 */
#include "cli/ImportMerge.h"

#include <ostream>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/ImageSteps.h"
#include "cli/SafeSession.h"
#include "model/FolderList.h"
#include "model/SafeDatabase.h"
#include "model/merge/ApplyImage.h"
#include "model/merge/Merge.h"

namespace cli {

bool ImportMerges(SafeDatabase& safe, FolderList& folders, const ImportPlan& plan) {
    // Zero lineage, import --folder, an older format or a missing meta record all mean the cards
    // are added as new ones.
    if (plan.lineage.IsZero() || plan.oneFolder || safe.Format() != 3 || !safe.Meta())
        return false;
    // A matching lineage merges. A different lineage qualifies only with a history export into a
    // safe with no folders.
    return safe.Meta()->lineage == plan.lineage || (plan.withHistory && folders.Count() == 0);
}

merge::SafeImage ImageOfPlan(const ImportPlan& plan) {
    merge::SafeImage image;
    image.meta.lineage = plan.lineage;
    image.meta.changedOnTwoDevices = plan.changedOnTwoDevices;
    image.meta.doNotWarn = plan.doNotWarn;
    image.deletions = plan.deletions;
    for (const PlannedFolder& folder : plan.folders) {
        merge::ImageFolder& made = image.folders[folder.id];
        made.body.identity = folder.id;
        made.body.icon = folder.icon;
        made.body.nameStamp = folder.nameStamp;
        made.body.name = folder.name;
        for (const PlannedCard& card : folder.cards)
            image.cards[card.id] = merge::ImageCard{card.body, folder.id, card.history};
    }
    for (const FolderBody& folder : plan.deletedFolders)
        image.folders[folder.identity].body = folder;
    for (const PlannedDeletedCard& deleted : plan.deletedCards)
        image.cards[deleted.card.body.identity] =
            merge::ImageCard{deleted.card.body, deleted.card.folder, deleted.history};
    return image;
}

int MergeImport(SafeSession& session, const ImportPlan& plan, const CliEnvironment& env,
                const char16_t* password) {
    SafeDatabase& safe = session.Database();
    // MergeImport runs only where ImportMerges was true, so differing lineages mean the restore
    // into an empty safe.
    const bool restore = safe.Meta()->lineage != plan.lineage;
    merge::SafeImage mine;
    LoadImageOrRefuse(safe, mine, "this safe", "nothing was imported");
    // Restored into an empty safe, the file's safe is merged into it as into
    // a copy of itself that holds nothing yet.
    if (restore)
        mine.meta.lineage = plan.lineage;
    const merge::MergeResult result = merge::Merge(mine, ImageOfPlan(plan));
    // When the merge changes nothing, nothing is written and the command still succeeds.
    if (!merge::ChangesAnything(mine, result.image)) {
        *env.out << "nothing to import: this safe holds everything of the file\n";
        return kExitDone;
    }
    if (!WriteMerged(session, mine, result.image, password, restore ? plan.lineage : Identity{}))
        throw CliError(kExitDamaged, "the safe could not be written; nothing was imported");
    // Warnings are printed only after a successful write.
    for (const std::string& warning : plan.warnings)
        *env.err << "zafora-cli: warning: " << warning << "\n";
    if (restore) {
        size_t deleted = 0;
        // Counts cards marked deleted in the merged result, which then holds every card the file
        // had in Recently deleted.
        for (const auto& [identity, card] : result.image.cards)
            deleted += card.body.deleted ? 1 : 0;
        *env.out << "Restored " << plan.CardCount() << " cards into " << plan.folders.size()
                 << " folders, with their history and " << deleted << " recently deleted cards.\n";
    } else {
        PrintMerged(*env.out, result.report, false);
    }
    return kExitDone;
}

}  // namespace cli
