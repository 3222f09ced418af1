// Recently deleted: the cards and folders of a format 3 safe that are marked
// deleted (model/FORMAT.md) and kept 30 days, so that a deletion can be taken
// back; and emptying them for good, which leaves only their identities and
// deletion stamps in the safe's deletions record (kind 4) for the merges.
//
// The list is read from the records and holds clear names (the lock wipes
// them with Scrub). The FolderList is the program's list of live folders:
// a restore adds to it, emptying never touches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/Identity.h"
#include "model/Stamp.h"

class FolderList;
class SafeDatabase;

struct DeletedCard {
    uint32_t id = 0;
    Identity identity;
    Stamp stamp;  // of its deletion
};

struct DeletedEntry {
    bool isFolder = false;
    uint32_t id = 0;  // the card's or folder's record
    Identity identity;
    Stamp deleted;
    // The folder's name or the card's title (its first value that is not
    // empty); for a card, the name of the folder it was in ("" when gone).
    std::u16string name;
    std::u16string place;
    uint16_t icon = 0;
    // A folder's cards deleted with it (and any other card still filed in it).
    std::vector<DeletedCard> cards;
};

class RecentlyDeleted {
public:
    static constexpr uint64_t kKeepMillis = 30ull * 24 * 60 * 60 * 1000;

    enum class Outcome {
        kRestored,
        // A live folder has the deleted folder's name (names are unique):
        // the user renames one first.
        kNameTaken,
        kFailed,  // nothing changed
    };

    // Reads every deleted card and folder of the safe, the newest deletion
    // first. False (and no entries) when the safe is not format 3 or its
    // records cannot be listed.
    bool Load(SafeDatabase& safe);
    const std::vector<DeletedEntry>& Entries() const { return entries_; }

    // Puts entries()[index] back, with the same identity, as the newest state
    // (stamped, so that a merge sees it), in one batch, and adds it to
    // folders: a card into the folder it was in, or a live folder of that
    // folder's name, or a new folder of that name (`fallbackName` when the
    // name is not known); a folder with the cards deleted with it. The entry
    // leaves the list.
    Outcome Restore(SafeDatabase& safe, FolderList& folders, size_t index,
                    const std::u16string& fallbackName);
    // Removes every entry for good: the records and their histories are
    // deleted and each identity goes into the deletions record with its
    // deletion stamp, in one batch. False when the safe refused (nothing is
    // removed then).
    bool Empty(SafeDatabase& safe);

    // Wipes the names in place (the program locks).
    void Scrub();

private:
    Outcome RestoreCard(SafeDatabase& safe, FolderList& folders, const DeletedEntry& entry,
                        const std::u16string& fallbackName);
    Outcome RestoreFolder(SafeDatabase& safe, FolderList& folders, const DeletedEntry& entry);

    std::vector<DeletedEntry> entries_;
    std::multimap<uint32_t, uint32_t> histories_;  // card id → its history record
};

// At the unlock: empties the entries deleted more than kKeepMillis before
// nowMillis (UTC), drops the deletions record's entries older than a year
// and deletes history records whose card is gone, in one batch. Deleted
// cards and folders are looked for only when the last LoadFolders met some. True when
// nothing needed doing or the safe took it; a safe of the earlier format or
// a read-only one is left alone.
bool EmptyExpiredDeletions(SafeDatabase& safe, uint64_t nowMillis);
