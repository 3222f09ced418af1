/*
 * Adds an ImportPlan's folders and cards to the open safe inside one batch. CountRecords predicts
 * the index entries beforehand. ApplyPlan begins the batch and decides once whether this is a
 * restore. It then finds or creates each folder by name and adds the cards MakeCard builds. The
 * batch is ended only when every add succeeded, and any failure returns at once with the batch
 * still open.
 */
#include "cli/ImportApply.h"

#include <algorithm>
#include <memory>

#include "arkstore/Arkstore.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/NameText.h"
#include "model/NoCaseCompare.h"
#include "model/SafeDatabase.h"

namespace cli {

namespace {

// A linear scan returning the first match. The stored name is trimmed before the case-insensitive
// comparison; the given name is used as it is.
Folder* Existing(FolderList& folders, const std::u16string& name) {
    for (size_t i = 0; i < folders.Count(); ++i)
        if (CompareNoCase(TrimName(folders.At(i)->Name()), name) == 0)
            return folders.At(i);
    return nullptr;
}

// restore: the card as the export had it (identity, stamps, field ids),
// for an import that brings a safe back into an empty one.
std::unique_ptr<Card> MakeCard(const PlannedCard& planned, bool restore) {
    // Fields are appended in the plan's order. They get the file's id and stamp only on a restore.
    auto card = std::make_unique<Card>();
    for (const PlannedField& f : planned.fields) {
        auto field = std::make_unique<Field>();
        FieldState state;
        state.type = f.kind;
        state.name = f.name;
        state.value = f.value;
        state.attributes = f.attributes;
        if (restore) {
            state.id = f.id;
            state.stamp = f.stamp;
        }
        field->InitFrom(state);
        card->InsertField(std::move(field), card->FieldCount());
    }
    card->SetNote(planned.note.c_str());
    card->SetIcon(planned.icon);
    // A restore with a zero card id keeps the identity the new card was made with. Otherwise the
    // card's stamps, removed fields and identity are replaced through a body round-trip.
    if (restore && !planned.id.IsZero()) {
        CardBody body = card->ToBody();
        body.identity = planned.id;
        body.iconStamp = planned.iconStamp;
        body.folderStamp = planned.folderStamp;
        body.layoutStamp = planned.layoutStamp;
        body.note.stamp = planned.noteStamp;
        // Takes the larger of the card's own and the file's next field id, so the file can never
        // lower it.
        body.nextFieldId = std::max(body.nextFieldId, planned.nextFieldId);
        body.removed = planned.removed;
        card->FromBody(body);
    }
    return card;
}

}  // namespace

PlanRecords CountRecords(FolderList& folders, const ImportPlan& plan) {
    PlanRecords records;
    for (const PlannedFolder& planned : plan.folders) {
        if (!Existing(folders, planned.name))
            ++records.newFolders;
        records.cards += planned.cards.size();
    }
    return records;
}

bool ApplyPlan(SafeDatabase& database, FolderList& folders, const ImportPlan& plan) {
    // Without an engine it fails before any batch is begun.
    if (!database.Engine())
        return false;
    database.BeginBatch();
    // An export of a safe of the current format brought into an empty safe
    // is that safe again: its lineage, identities and stamps are kept.
    // Anywhere else its cards are new (new identities).
    const bool restore = !plan.lineage.IsZero() && database.Format() == 3 && folders.Count() == 0 &&
                         database.AdoptLineage(plan.lineage);
    for (const PlannedFolder& planned : plan.folders) {
        Folder* folder = Existing(folders, planned.name);
        if (!folder) {
            auto made = std::make_unique<Folder>();
            made->SetName(planned.name.c_str());
            made->SetIcon(planned.icon);
            if (restore && !planned.id.IsZero()) {
                FolderBody body = made->ToBody();
                body.identity = planned.id;
                body.nameStamp = planned.nameStamp;
                made->FromBody(body);
            }
            // The pointer is taken before ownership moves into the list.
            folder = made.get();
            if (!folders.Add(std::move(made)))
                return false;
        }
        for (const PlannedCard& card : planned.cards)
            if (!folder->AddCard(MakeCard(card, restore)))
                return false;
    }
    return database.EndBatch();
}

}  // namespace cli
