// Every folder of the safe, in memory. The list owns its folders; the
// SafeDatabase is borrowed (set by SafeDatabase::LoadFolders or SetDatabase)
// and must outlive the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Card;
class Folder;
class SafeDatabase;

class FolderList {
public:
    FolderList();
    FolderList(const FolderList&) = delete;
    FolderList& operator=(const FolderList&) = delete;
    virtual ~FolderList();

    // Takes ownership and attaches the folder; stores it when its id is 0
    // and returns that save's result (the folder stays in the list).
    bool Add(std::unique_ptr<Folder> folder);
    Folder* FindById(uint32_t id) const;
    size_t Count() const { return folders_.size(); }
    Folder* At(size_t index) const;
    // Orders the folders by name in the order of the list's SafeDatabase
    // (case-insensitively without one).
    void Sort();
    // Moves card (owned by the folder named by its folder id) into target.
    // The card is first stored under target as a new record; only then is
    // its old record deleted, and the deleted record's parent set to target.
    // When storing fails the card stays where it was and the result is
    // false. On success the card object is replaced: the pointer is invalid.
    bool MoveCard(Folder* target, Card* card);
    // Deletes the folder's record with its cards' records (cascade) when
    // stored and attached, then destroys the folder. False outside the range
    // and when the safe refused the delete (the folder is gone from the
    // list all the same).
    bool RemoveAt(size_t index);

    // Takes the folder out of the list and destroys it without touching the
    // safe (a folder whose storing was undone); nothing when not listed.
    void Forget(const Folder* folder);

    // Wipes every folder's and card's texts in place, keeping every object
    // (the program locks). SafeDatabase::ReloadFolders puts them back.
    void Scrub();

    SafeDatabase* Database() const { return database_; }
    void SetDatabase(SafeDatabase* database) { database_ = database; }

private:
    bool MoveStoredCard(Folder& source, Folder& target, Card& card);
    bool DeleteStored(Folder& folder);

    SafeDatabase* database_ = nullptr;
    std::vector<std::unique_ptr<Folder>> folders_;
};
