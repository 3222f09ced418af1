/*
 * Builds the recently deleted list by scanning every record of a format 3 safe, then restores
 * entries or removes them for good. ScanSafe collects folder bodies, the cards that are deleted or
 * filed in a deleted folder, histories keyed by their live card, and the deletions record's id.
 * Load groups these into entries, where a folder's entry absorbs the cards deleted with it.
 * Restore writes cleared, newly stamped bodies in one batch and only then adds objects to the
 * FolderList. EmptyForGood, used by both Empty and EmptyExpiredDeletions, logs each identity in
 * the deletions record before deleting the records and releasing their index entries.
 */
#include "model/RecentlyDeleted.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>

#include "arkstore/Arkstore.h"
#include "model/Card.h"
#include "model/CardBody.h"
#include "model/DeletionsRecord.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/NoCaseCompare.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"
#include "secure/Wipe.h"

namespace {

// Kinds written into the deletions record's entries, telling a card from a folder.
constexpr uint8_t kDeletedCard = 0;
constexpr uint8_t kDeletedFolder = 1;

// What the records of a safe say about deletions: its folders, the cards
// that are deleted or filed in a deleted folder, every history record and
// the deletions record.
struct Scan {
    std::map<uint32_t, FolderBody> folders;
    struct FiledBody {
        CardBody body;
        uint32_t parent = 0;
    };
    // Only cards marked deleted or filed in a deleted folder, keyed by record id.
    std::map<uint32_t, FiledBody> cards;
    std::multimap<uint32_t, uint32_t> histories;  // card id → history record
    std::vector<uint32_t> orphanHistories;        // whose card record is gone
    uint32_t deletionsId = 0;
};

template <typename Body>
bool ReadBody(SafeDatabase& safe, uint32_t id, Body& body) {
    RecordReader reader;
    return safe.ReadRecord(id, reader) && body.Read(reader);
}

template <typename Body>
bool WriteBody(SafeDatabase& safe, uint32_t id, const Body& body) {
    RecordWriter writer;
    // The body is encoded first, so a body that cannot be encoded never reaches the safe.
    return body.Write(writer) && safe.WriteRecord(writer.Data(), writer.Length(), id);
}

// readCards false: cards are not read (the safe holds no deleted object).
bool ScanSafe(SafeDatabase& safe, Scan& scan, bool readCards) {
    MArkDatabase* engine = safe.Engine();
    std::vector<uint32_t> ids;
    // The result is false for anything but format 3, or when listing fails; no record is read in
    // those cases.
    if (!engine || safe.Format() != 3 || !safe.ListRecords(ids))
        return false;
    // 0xFFFF matches no record kind, so a record whose kind cannot be read is ignored by every
    // later test; a parent that cannot be read counts as 0.
    std::vector<uint16_t> kinds(ids.size(), 0xFFFF);
    std::vector<uint32_t> parents(ids.size(), 0);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (engine->GetRecordKind(ids[i], &kinds[i]) != 0)
            kinds[i] = 0xFFFF;
        if (engine->GetRecordParent(ids[i], &parents[i]) != 0)
            parents[i] = 0;
    }
    std::set<uint32_t> liveCards;  // ListRecords lists live records only
    // First pass: the set of live cards and the folder bodies must be complete before histories
    // and cards are judged by their parents in the second pass. A folder whose body does not read
    // is left out, and only the first deletions record is kept.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (kinds[i] == SafeDatabase::kKindCard)
            liveCards.insert(ids[i]);
        FolderBody folder;
        if (kinds[i] == SafeDatabase::kKindFolder && ReadBody(safe, ids[i], folder))
            scan.folders.emplace(ids[i], std::move(folder));
        else if (kinds[i] == SafeDatabase::kKindDeletions && scan.deletionsId == 0)
            scan.deletionsId = ids[i];
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        // A history whose parent is not a live card is an orphan, which EmptyForGood deletes.
        if (kinds[i] == SafeDatabase::kKindHistory) {
            if (liveCards.count(parents[i]))
                scan.histories.emplace(parents[i], ids[i]);
            else
                scan.orphanHistories.push_back(ids[i]);
        }
        if (kinds[i] != SafeDatabase::kKindCard || !readCards)
            continue;
        Scan::FiledBody card;
        card.parent = parents[i];
        if (!ReadBody(safe, ids[i], card.body))
            continue;  // damage: left as it is
        const auto folder = scan.folders.find(parents[i]);
        // A card whose parent is not among the folders that were read counts as filed in a live
        // folder.
        const bool folderDeleted = folder != scan.folders.end() && folder->second.deleted;
        if (card.body.deleted || folderDeleted)
            scan.cards.emplace(ids[i], std::move(card));
    }
    return true;
}

std::u16string TitleOf(const CardBody& body) {
    for (const FieldState& field : body.fields)
        if (!field.value.empty())
            return field.value;
    return {};
}

Folder* FindLiveFolder(const FolderList& folders, const Identity& identity, uint32_t id) {
    for (size_t i = 0; i < folders.Count(); ++i) {
        Folder* folder = folders.At(i);
        // A zero identity matches nothing, so then only the record id counts; the first folder in
        // list order that matches either way is returned.
        if ((!identity.IsZero() && folder->GetIdentity() == identity) || folder->Id() == id)
            return folder;
    }
    return nullptr;
}

Folder* FindFolderNamed(const FolderList& folders, const std::u16string& name) {
    for (size_t i = 0; i < folders.Count(); ++i)
        if (CompareNoCase(folders.At(i)->Name(), name) == 0)
            return folders.At(i);
    return nullptr;
}

uint32_t HistoryOf(const std::multimap<uint32_t, uint32_t>& histories, uint32_t card) {
    const auto found = histories.find(card);
    // The first history listed for the card, or 0 when it has none.
    return found != histories.end() ? found->second : 0;
}

// Puts a restored card into target in memory.
void AddRestoredCard(Folder& target, uint32_t id, const CardBody& body, uint32_t history) {
    auto card = std::make_unique<Card>();
    card->FromBody(body);
    card->SetId(id);
    // The card takes target's id as its folder id, and the history found at load time.
    card->SetFolderId(target.Id());
    card->SetHistoryId(history);
    target.AddCard(std::move(card));
}

// Deletes the entries for good, with the orphaned histories, and keeps the
// deletions record (entries past a year dropped) in one batch.
bool EmptyForGood(SafeDatabase& safe, const Scan& scan, const std::vector<DeletedEntry>& entries,
                  uint64_t nowMillis) {
    DeletionsRecord deletions;
    const bool hadRecord = scan.deletionsId != 0;
    // A deletions record that does not load is not overwritten.
    if (hadRecord && !ReadBody(safe, scan.deletionsId, deletions))
        return false;
    // A copy to compare against, so that a pass with nothing to delete and no expired entry writes
    // nothing.
    const DeletionsRecord before = deletions;
    std::vector<uint32_t> records;
    // Queues every history record of the record, then the record itself; folder ids are never keys
    // of histories, so a folder adds only its own id.
    auto goes = [&](uint32_t id) {
        const auto range = scan.histories.equal_range(id);
        for (auto it = range.first; it != range.second; ++it)
            records.push_back(it->second);
        records.push_back(id);
    };
    for (const DeletedEntry& entry : entries) {
        // A folder's cards are logged with the stamps Load gave them, which are the folder's
        // deletion stamp, and their records go before the folder's.
        for (const DeletedCard& card : entry.cards) {
            deletions.Add({card.identity, kDeletedCard, card.stamp});
            goes(card.id);
        }
        deletions.Add(
            {entry.identity, entry.isFolder ? kDeletedFolder : kDeletedCard, entry.deleted});
        goes(entry.id);
    }
    // Orphan histories go whatever entries are passed, even when there are none.
    records.insert(records.end(), scan.orphanHistories.begin(), scan.orphanHistories.end());
    deletions.DropExpired(nowMillis);
    // With no entries, no orphan histories and nothing dropped by DropExpired, records is empty
    // and deletions equals before, so nothing is written and the result is true.
    if (records.empty() && deletions == before)
        return true;
    RecordWriter writer;
    if (!deletions.Write(writer))
        return false;
    // A batch commits whatever was done before a refusal: the deletions
    // record goes first (adding it may be refused when the index is full),
    // so that no record is deleted for good without its entry.
    safe.BeginBatch();
    bool ok = true;
    if (hadRecord) {
        ok = safe.WriteRecord(writer.Data(), writer.Length(), scan.deletionsId);
    } else if (!deletions.deleted.empty() || !deletions.aliases.empty()) {
        uint32_t id = 0;
        ok = safe.AddRecord(writer.Data(), writer.Length(), 0, SafeDatabase::kKindDeletions, id);
    }
    for (uint32_t id : records)
        ok = ok && safe.DeleteRecord(id, false);
    // Their deletions are in the deletions record now: the index entries go
    // too, or deleted cards would fill the index for good.
    std::sort(records.begin(), records.end());
    // ReleaseEntries gets each id once, in ascending order.
    records.erase(std::unique(records.begin(), records.end()), records.end());
    ok = ok && safe.ReleaseEntries(records);
    // EndBatch runs even after a failure, so the batch is always closed; both its result and ok
    // must hold.
    ok = safe.EndBatch() && ok;
    return ok;
}

uint64_t NowMillis(SafeDatabase& safe) {
    return safe.NewStamp().Millis();
}

}  // namespace

bool RecentlyDeleted::Load(SafeDatabase& safe) {
    entries_.clear();
    Scan scan;
    if (!ScanSafe(safe, scan, true))
        return false;
    // Maps a deleted folder's record id to its index in entries_, so that its cards can be
    // attached to its entry.
    std::map<uint32_t, size_t> folderEntries;
    for (const auto& [id, folder] : scan.folders) {
        if (!folder.deleted)
            continue;
        DeletedEntry entry;
        entry.isFolder = true;
        entry.id = id;
        entry.identity = folder.identity;
        entry.deleted = folder.deleted->stamp;
        entry.name = folder.name;
        entry.icon = folder.icon;
        folderEntries[id] = entries_.size();
        entries_.push_back(std::move(entry));
    }
    for (const auto& [id, card] : scan.cards) {
        const auto inFolder = folderEntries.find(card.parent);
        // Deleted with its folder (or filed in it, undeleted): part of the
        // folder's entry.
        if (inFolder != folderEntries.end() &&
            (!card.body.deleted ||
             card.body.deleted->stamp == entries_[inFolder->second].deleted)) {
            DeletedEntry& folder = entries_[inFolder->second];
            // The card is listed under the folder's deletion stamp, not its own.
            folder.cards.push_back({id, card.body.identity, folder.deleted});
            continue;
        }
        if (!card.body.deleted)
            continue;
        // A card deleted on its own, or at another time than its deleted folder, gets an entry of
        // its own; place names its folder when that folder's body was read.
        DeletedEntry entry;
        entry.id = id;
        entry.identity = card.body.identity;
        entry.deleted = card.body.deleted->stamp;
        entry.name = TitleOf(card.body);
        entry.icon = card.body.icon;
        if (const auto folder = scan.folders.find(card.parent); folder != scan.folders.end())
            entry.place = folder->second.name;
        entries_.push_back(std::move(entry));
    }
    // Kept for restores, which reattach a card's history record in memory.
    histories_ = std::move(scan.histories);
    // Newest deletion first; the sort is stable, so among equal stamps the folders, which were
    // pushed first, stay ahead of the cards, and each group keeps record-id order.
    std::stable_sort(
        entries_.begin(), entries_.end(),
        [](const DeletedEntry& a, const DeletedEntry& b) { return a.deleted > b.deleted; });
    return true;
}

RecentlyDeleted::Outcome RecentlyDeleted::Restore(SafeDatabase& safe, FolderList& folders,
                                                  size_t index,
                                                  const std::u16string& fallbackName) {
    // An index out of range or an older format fails before anything is read.
    if (index >= entries_.size() || safe.Format() != 3)
        return Outcome::kFailed;
    const DeletedEntry& entry = entries_[index];
    const Outcome outcome = entry.isFolder ? RestoreFolder(safe, folders, entry)
                                           : RestoreCard(safe, folders, entry, fallbackName);
    // Only a restored entry leaves the list; after kNameTaken or kFailed the entry stays, so the
    // user can try again.
    if (outcome == Outcome::kRestored)
        entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(index));
    return outcome;
}

RecentlyDeleted::Outcome RecentlyDeleted::RestoreCard(SafeDatabase& safe, FolderList& folders,
                                                      const DeletedEntry& entry,
                                                      const std::u16string& fallbackName) {
    CardBody body;
    uint32_t parent = 0;
    // The body is read again from the record rather than taken from the entry, and the current
    // parent comes from the engine.
    if (!ReadBody(safe, entry.id, body) || !safe.Engine() ||
        safe.Engine()->GetRecordParent(entry.id, &parent) != 0)
        return Outcome::kFailed;
    // Into the folder it was in; when that is gone, a live folder of its
    // name, or a new one.
    Folder* target =
        FindLiveFolder(folders, body.deleted ? body.deleted->origin : Identity{}, parent);
    std::u16string name = fallbackName;
    // The old parent record's name, when it still reads and is not empty, takes the place of
    // fallbackName, both for the search by name and for a new folder.
    if (FolderBody old; ReadBody(safe, parent, old) && !old.name.empty())
        name = old.name;
    if (!target)
        target = FindFolderNamed(folders, name);
    Folder* made = nullptr;
    safe.BeginBatch();
    bool ok = true;
    if (!target) {
        auto folder = std::make_unique<Folder>();
        folder->SetName(name.c_str());
        made = target = folder.get();
        // Add stores the new folder inside the batch, which gives it an id the card can be moved
        // under; a failure here skips the writes below.
        ok = folders.Add(std::move(folder));
    }
    body.deleted.reset();
    // A change stamped after the deletion: a merge keeps the card.
    body.folderStamp = safe.NewStamp();
    // SetParent is called only when the card has to move.
    ok = ok && (parent == target->Id() || safe.SetParent(entry.id, target->Id()));
    ok = ok && WriteBody(safe, entry.id, body);
    const bool committed = safe.EndBatch();
    if (!committed || !ok) {
        // A new folder the commit did not store is forgotten again.
        if (made && (!committed || made->Id() == 0))
            folders.Forget(made);
        return Outcome::kFailed;
    }
    // Memory is changed only after a successful commit.
    AddRestoredCard(*target, entry.id, body, HistoryOf(histories_, entry.id));
    target->SortCards();
    if (made)
        folders.Sort();
    return Outcome::kRestored;
}

RecentlyDeleted::Outcome RecentlyDeleted::RestoreFolder(SafeDatabase& safe, FolderList& folders,
                                                        const DeletedEntry& entry) {
    FolderBody body;
    if (!ReadBody(safe, entry.id, body))
        return Outcome::kFailed;
    // Checked before any write, so kNameTaken leaves the safe unchanged.
    if (FindFolderNamed(folders, body.name))
        return Outcome::kNameTaken;
    std::vector<std::pair<uint32_t, CardBody>> cards;
    safe.BeginBatch();
    body.deleted.reset();
    // The new name stamp lets a merge see the folder as changed after its deletion.
    body.nameStamp = safe.NewStamp();
    bool ok = WriteBody(safe, entry.id, body);
    for (const DeletedCard& card : entry.cards) {
        CardBody cardBody;
        // Once a write fails, the remaining cards are skipped and the batch ends with a failure.
        if (!ok || !ReadBody(safe, card.id, cardBody))
            continue;  // one that does not read stays deleted
        cardBody.deleted.reset();
        cardBody.folderStamp = safe.NewStamp();
        ok = WriteBody(safe, card.id, cardBody);
        cards.emplace_back(card.id, std::move(cardBody));
    }
    ok = safe.EndBatch() && ok;
    if (!ok)
        return Outcome::kFailed;
    auto folder = std::make_unique<Folder>();
    folder->FromBody(body);
    folder->SetId(entry.id);
    Folder* added = folder.get();
    // The folder already carries its record id, so Add attaches it without storing it again.
    folders.Add(std::move(folder));
    for (const auto& [id, cardBody] : cards)
        AddRestoredCard(*added, id, cardBody, HistoryOf(histories_, id));
    added->SortCards();
    folders.Sort();
    return Outcome::kRestored;
}

bool RecentlyDeleted::Empty(SafeDatabase& safe) {
    Scan scan;
    // No card is read: only the history links, the orphan histories and the deletions record's id
    // are needed, and the entries come from the last Load.
    if (!ScanSafe(safe, scan, false))
        return false;
    if (!EmptyForGood(safe, scan, entries_, NowMillis(safe)))
        return false;
    entries_.clear();
    return true;
}

void RecentlyDeleted::Scrub() {
    for (DeletedEntry& entry : entries_) {
        // Only the name and place hold text; ids, identities and stamps stay as they are.
        secure::WipeString(entry.name);
        secure::WipeString(entry.place);
    }
}

bool EmptyExpiredDeletions(SafeDatabase& safe, uint64_t nowMillis) {
    if (safe.Format() != 3 || safe.IsReadOnly())
        return true;
    Scan scan;
    RecentlyDeleted list;
    // The list is loaded only when deleted objects were met; otherwise it stays empty, and
    // EmptyForGood still deletes orphan histories and drops old entries of the deletions record.
    if (!ScanSafe(safe, scan, false) || (safe.DeletedObjects() > 0 && !list.Load(safe)))
        return false;
    std::vector<DeletedEntry> expired;
    for (const DeletedEntry& entry : list.Entries())
        if (entry.deleted.Millis() + RecentlyDeleted::kKeepMillis < nowMillis)
            expired.push_back(entry);
    return EmptyForGood(safe, scan, expired, nowMillis);
}
