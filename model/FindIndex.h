// Find over every folder in memory: a folded copy (SearchFold) of each
// card's searchable texts (field names, the values of fields that are not
// secret, the note; a format-3 date both as shown and as stored), made
// once and narrowed with every typed character.
//
// The copy is the safe's text: it lives in wiping buffers, and Scrub wipes
// and forgets it (the program locks). The index borrows the folders and
// cards it was built from; it is current only while the list has not
// changed (IsCurrent), and CardAt never hands out a card that is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "secure/Wipe.h"

class Card;
class Folder;
class FolderList;

class FindIndex {
public:
    // Folds the texts of every card of `folders` (borrowed; it must outlive
    // the index or be followed by Scrub), folder by folder in list order.
    // `changes` is the safe's change count at this moment
    // (SafeDatabase::Changes, 0 without a safe).
    void Build(const FolderList& folders, uint64_t changes);
    // Built from this list, and no change was asked of the safe since.
    bool IsCurrent(const FolderList& folders, uint64_t changes) const;
    bool Built() const { return folders_ != nullptr; }

    // The entries whose texts hold `typed` (folded alike), in build order.
    // An empty text matches nothing. When `typed` extends the text of an
    // earlier call, only that call's results are searched again.
    const std::vector<uint32_t>& Find(std::u16string_view typed);

    size_t Size() const { return entries_.size(); }
    // The card's title (as shown: model/ShownValue.h) and its folder's name
    // as they were at the build.
    const secure::SecretText& Title(size_t entry) const { return entries_[entry].title; }
    const secure::SecretText& FolderName(size_t entry) const { return entries_[entry].folderName; }
    uint16_t Icon(size_t entry) const { return entries_[entry].icon; }
    // The entry's card and folder when the card is still in that folder of
    // the list, else null (nothing of a vanished card is touched).
    Card* CardAt(size_t entry, Folder** folder = nullptr) const;

    // Wipes every folded text and title and forgets the list.
    void Scrub();

private:
    struct Entry {
        Folder* folder = nullptr;
        Card* card = nullptr;
        uint16_t icon = 0;
        secure::SecretText title;
        secure::SecretText folderName;
        secure::SecretText folded;
    };
    struct Step {
        secure::SecretText needle;  // folded
        std::vector<uint32_t> hits;
    };

    const FolderList* folders_ = nullptr;
    uint64_t changes_ = 0;
    std::vector<Entry> entries_;
    std::vector<Step> steps_;  // each needle extends the one before it
    std::vector<uint32_t> none_;
};
