#include "model/FolderList.h"

#include <algorithm>

#include "model/Card.h"
#include "model/Folder.h"
#include "model/NameOrder.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"

namespace {
constexpr size_t kFolderGrowStep = 32;
}  // namespace

FolderList::FolderList() = default;
FolderList::~FolderList() = default;

bool FolderList::Add(std::unique_ptr<Folder> folder) {
    if (!folder)
        return false;
    Folder* added = folder.get();
    if (folders_.size() == folders_.capacity())
        folders_.reserve(folders_.size() + kFolderGrowStep);
    folders_.push_back(std::move(folder));
    added->SetDatabase(database_);
    return added->Id() == 0 ? added->Save() : true;
}

Folder* FolderList::FindById(uint32_t id) const {
    for (const auto& folder : folders_)
        if (folder->Id() == id)
            return folder.get();
    return nullptr;
}

Folder* FolderList::At(size_t index) const {
    return index < folders_.size() ? folders_[index].get() : nullptr;
}

void FolderList::Sort() {
    const NameOrder none;
    const NameOrder& order = database_ ? database_->Order() : none;
    std::stable_sort(folders_.begin(), folders_.end(), [&](const auto& a, const auto& b) {
        return CompareNames(order, a->Name(), b->Name()) < 0;
    });
}

bool FolderList::MoveCard(Folder* target, Card* card) {
    if (!target || !card)
        return false;
    Folder* source = FindById(card->FolderId());
    if (!source)
        return false;
    const uint32_t oldId = card->Id();
    if (database_ && database_->Format() == 3 && oldId != 0 && target->Id() != 0)
        return MoveStoredCard(*source, *target, *card);

    RecordWriter writer;
    if (!card->Serialize(writer))
        return false;
    auto moved = std::make_unique<Card>();
    RecordReader reader(writer.Data(), writer.Length());
    if (!moved->Load(reader))
        return false;

    Card* stored = moved.get();
    if (!target->AddCard(std::move(moved))) {
        // Not stored: take the copy out again (its id is 0, so the safe is
        // not touched) and leave the original where it was.
        for (size_t i = target->CardCount(); i-- > 0;) {
            if (target->CardAt(i) == stored) {
                target->DetachCardAt(i);
                break;
            }
        }
        return false;
    }
    source->RemoveCard(card);
    if (database_ && oldId != 0 && target->Id() != 0)
        return database_->SetParent(oldId, target->Id());
    return true;
}

// Format 3: the card keeps its record and identity; the move is stamped
// apart from edits, and the new parent and the stamped body are one commit.
bool FolderList::MoveStoredCard(Folder& source, Folder& target, Card& card) {
    size_t index = 0;
    while (index < source.CardCount() && source.CardAt(index) != &card)
        ++index;
    if (index == source.CardCount())
        return false;
    const Stamp before = card.FolderStamp();
    // The move is a version of the card: its session starts before the
    // folder changes.
    card.BeginSession();
    database_->BeginBatch();
    card.StampMove();
    card.SetFolderId(target.Id());
    card.SetFolderIdentity(target.GetIdentity());
    bool ok = database_->SetParent(card.Id(), target.Id()) && card.Save();
    ok = database_->EndBatch() && ok;
    if (!ok) {
        card.SetFolderId(source.Id());
        card.SetFolderIdentity(source.GetIdentity());
        card.RestoreFolderStamp(before);
        return false;
    }
    target.AddCard(source.DetachCardAt(index));
    return true;
}

// Format 3: the folder and its cards stay as records marked deleted (one
// stamp, one commit), so every copy learns of the deletion.
bool FolderList::DeleteStored(Folder& folder) {
    const Stamp stamp = database_->NewStamp();
    database_->BeginBatch();
    bool ok = true;
    for (size_t i = 0; i < folder.CardCount(); ++i) {
        Card* card = folder.CardAt(i);
        if (card->Id() == 0)
            continue;
        card->SetDeleted(Deletion{stamp, folder.GetIdentity()});
        ok = card->Save() && ok;
    }
    folder.SetDeleted(Deletion{stamp, {}});
    ok = folder.Save() && ok;
    return database_->EndBatch() && ok;
}

bool FolderList::RemoveAt(size_t index) {
    if (index >= folders_.size())
        return false;
    const uint32_t id = folders_[index]->Id();
    if (database_ && id != 0 && database_->Format() == 3) {
        const bool deleted = DeleteStored(*folders_[index]);
        folders_.erase(folders_.begin() + static_cast<ptrdiff_t>(index));
        return deleted;
    }
    const bool deleted = !database_ || id == 0 || database_->DeleteRecord(id, true);
    folders_.erase(folders_.begin() + static_cast<ptrdiff_t>(index));
    return deleted;
}

void FolderList::Forget(const Folder* folder) {
    std::erase_if(folders_, [folder](const auto& own) { return own.get() == folder; });
}
