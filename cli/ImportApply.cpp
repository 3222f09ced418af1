#include "cli/ImportApply.h"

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

Folder* Existing(FolderList& folders, const std::u16string& name) {
    for (size_t i = 0; i < folders.Count(); ++i)
        if (CompareNoCase(TrimName(folders.At(i)->Name()), name) == 0)
            return folders.At(i);
    return nullptr;
}

std::unique_ptr<Card> MakeCard(const PlannedCard& planned) {
    auto card = std::make_unique<Card>();
    for (const PlannedField& f : planned.fields) {
        auto field = std::make_unique<Field>();
        field->Init(f.kind, f.name, f.value);
        card->InsertField(std::move(field), card->FieldCount());
    }
    card->SetNote(planned.note.c_str());
    card->SetIcon(planned.icon);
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
    if (!database.Engine())
        return false;
    database.BeginBatch();
    for (const PlannedFolder& planned : plan.folders) {
        Folder* folder = Existing(folders, planned.name);
        if (!folder) {
            auto made = std::make_unique<Folder>();
            made->SetName(planned.name.c_str());
            made->SetIcon(planned.icon);
            folder = made.get();
            if (!folders.Add(std::move(made)))
                return false;
        }
        for (const PlannedCard& card : planned.cards)
            if (!folder->AddCard(MakeCard(card)))
                return false;
    }
    return database.EndBatch();
}

}  // namespace cli
