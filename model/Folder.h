// A folder of cards, stored as one record of kind 1 with parent 0 (icon,
// name). The folder owns its cards; the SafeDatabase is borrowed and set by
// the FolderList. Destroying a folder never touches the safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/CardBody.h"
#include "model/Identity.h"
#include "model/Stamp.h"

class Card;
class RecordReader;
class SafeDatabase;

class Folder {
public:
    // SetName keeps at most this many code units.
    static constexpr size_t kMaxName = 254;

    Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    virtual ~Folder();

    // The body at the reader in format 2 or 3 (model/FORMAT.md).
    bool Load(RecordReader& reader, int format = 2);
    // Rewrites the record when stored, else adds it (parent 0, kind 1) and
    // takes the new id, in the format of the safe. False without a
    // SafeDatabase or on failure.
    bool Save();
    FolderBody ToBody() const;
    void FromBody(const FolderBody& body);
    // Cuts the text to kMaxName units (never inside a surrogate pair); saves
    // when stored and returns the save's result.
    bool SetName(const char16_t* text);

    // Takes ownership. Sets the card's folder id and database, gives it an
    // empty note when it has none, and stores a card whose id is 0 (the
    // result of that save is the result; the card stays in the folder).
    bool AddCard(std::unique_ptr<Card> card);
    // Deletes the card when stored and attached, then destroys the card in
    // memory. In a format 3 safe the record stays, marked deleted with its
    // stamp and this folder as its origin, so that every copy learns of the
    // deletion (and Recently deleted can bring it back); format 2 deletes
    // the record (no cascade).
    void RemoveCardAt(size_t index) { DeleteCardAt(index); }
    // The same, telling whether the safe took the deletion.
    bool DeleteCardAt(size_t index);
    // Nothing when the card is not in this folder.
    void RemoveCard(const Card* card);
    // Takes the card out without touching the safe; null outside the range.
    std::unique_ptr<Card> DetachCardAt(size_t index);
    // Wipes the name and every card's texts in place (the program locks);
    // nothing is saved.
    void Scrub();
    // Orders the cards by Title, case-insensitively.
    void SortCards();

    size_t CardCount() const { return cards_.size(); }
    Card* CardAt(size_t index) const;
    uint32_t Id() const { return id_; }
    void SetId(uint32_t id) { id_ = id; }
    const std::u16string& Name() const { return name_; }
    uint16_t Icon() const { return icon_; }
    // In memory only: the next Save stores it (a folder brought in keeps its icon).
    void SetIcon(uint16_t icon) { icon_ = icon; }
    SafeDatabase* Database() const { return database_; }
    void SetDatabase(SafeDatabase* database) { database_ = database; }
    // Format 3: zero until the folder is first stored.
    const Identity& GetIdentity() const { return identity_; }
    void SetIdentity(const Identity& identity) { identity_ = identity; }
    const Stamp& NameStamp() const { return nameStamp_; }
    const std::optional<Deletion>& Deleted() const { return deleted_; }
    void SetDeleted(const std::optional<Deletion>& deleted) { deleted_ = deleted; }

private:
    int StoredFormat() const;

    SafeDatabase* database_ = nullptr;
    uint32_t id_ = 0;
    std::u16string name_;
    uint16_t icon_ = 0;
    std::vector<std::unique_ptr<Card>> cards_;
    Identity identity_;
    Stamp nameStamp_;
    std::optional<Deletion> deleted_;
};
