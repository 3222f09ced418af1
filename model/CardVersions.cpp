/*
 * Restores a card to an earlier version, both in the safe's records and in the in-memory folder
 * list. RestoreAsNewest builds the restored card and a history in which the replaced state has
 * closed as a version. When that version's folder no longer exists, the card stays in its own
 * folder. Card, history and parent are written in one batch, and only then does the Card object
 * move between folders.
 */
#include "model/CardVersions.h"

#include <optional>
#include <utility>

#include "model/Card.h"
#include "model/CardHistory.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/SafeDatabase.h"

namespace {

// Searches the folder list one by one for the identity; null means the folder is gone.
Folder* FolderWithIdentity(const FolderList& folders, const Identity& identity) {
    for (size_t i = 0; i < folders.Count(); ++i)
        if (folders.At(i)->GetIdentity() == identity)
            return folders.At(i);
    return nullptr;
}

}  // namespace

bool RestoreCardVersion(FolderList& folders, Card& card, size_t index) {
    SafeDatabase* safe = card.Database();
    Folder* source = folders.FindById(card.FolderId());
    if (!safe || safe->Format() != 3 || card.Id() == 0 || !source)
        return false;
    // Closes the session before the history is read, so the restore builds on the stored history.
    card.EndSession();
    CardHistory history;
    if (!card.ReadHistory(history))
        return false;
    const FiledCard current = card.Filed();
    const Stamp now = safe->NewStamp();
    // Restores into a copy, so the fallback below can start again from the history as it was read.
    CardHistory updated = history;
    std::optional<FiledCard> restored = RestoreAsNewest(current, updated, index, now);
    if (!restored)
        return false;
    Folder* target = source;
    if (restored->folder != current.folder) {
        target = FolderWithIdentity(folders, restored->folder);
        if (!target) {
            // The folder it was in is gone: the card stays, and the version
            // names no move.
            target = source;
            restored->folder = current.folder;
            restored->body.folderStamp = current.body.folderStamp;
            updated = history;
            // The current state still closes as a version; nothing is added when the folder was
            // the version's only difference.
            if (std::optional<HistoryVersion> version = CloseVersion(current, *restored, now))
                updated.Add(std::move(*version));
        }
    }
    updated.ApplyCap();
    // A batch commits what was done before a refusal: the history and the
    // card (both or neither) go first, the new parent, which needs no new
    // index entry, last.
    safe->BeginBatch();
    card.FromBody(restored->body);
    card.SetFolderId(target->Id());
    card.SetFolderIdentity(target->GetIdentity());
    const bool saved = card.SaveWithHistory(updated);
    const bool moved = saved && (target == source || safe->SetParent(card.Id(), target->Id()));
    // A refused batch or save puts the in-memory card back to its body and folder, so memory
    // matches the safe.
    if (!safe->EndBatch() || !saved) {
        card.FromBody(current.body);
        card.SetFolderId(source->Id());
        card.SetFolderIdentity(current.folder);
        return false;
    }
    // The record was saved but the parent was not changed, so the in-memory card stays with its
    // source folder.
    if (!moved) {
        card.SetFolderId(source->Id());
        card.SetFolderIdentity(current.folder);
        target = source;
    }
    if (target != source) {
        for (size_t i = 0; i < source->CardCount(); ++i)
            if (source->CardAt(i) == &card) {
                target->AddCard(source->DetachCardAt(i));
                break;
            }
        target->SortCards();
    } else {
        source->SortCards();
    }
    return true;
}
