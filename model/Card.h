// One entry of the safe: an icon, an ordered list of fields and an optional
// note, stored as one record of kind 0 whose parent is the card's folder.
//
// Write-through: once a card is attached (it has a SafeDatabase, set by its
// folder) and stored (id != 0), every change of a field, the note or the
// icon rewrites its record at once. An unattached card changes only in
// memory.
//
// History (format 3): the first change of an editing session remembers the
// card as stored; every save of the session writes the card and its history
// record (kind 3, parent the card) in one batch, the history's newest
// version being the session's changes so far. The session ends, and its
// version stays as written, when the user leaves the card (EndSession), when
// the next change comes more than kIdleMillis after the last one, and at the
// lock (Scrub). A crash therefore never loses a version. The card owns its fields; the SafeDatabase
// is borrowed and must outlive the card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/CardBody.h"
#include "model/CardHistory.h"
#include "model/Field.h"
#include "model/Identity.h"
#include "model/Stamp.h"

class RecordReader;
class RecordWriter;
class SafeDatabase;

class Card {
public:
    // The loader keeps at most this many code units of a stored note.
    static constexpr size_t kMaxNote = 1023;
    // A change this long after the last one starts a new version.
    static constexpr uint64_t kIdleMillis = 5 * 60 * 1000;

    Card();
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;
    virtual ~Card();

    // Replaces icon, fields and note with the record body at the reader's
    // position, in the given format (model/FORMAT.md). Format 2: a note
    // longer than kMaxNote is cut at a character boundary; format 3 keeps
    // everything. False on a body that does not load; the card's previous
    // content is gone then.
    virtual bool Load(RecordReader& reader, int format = 2);
    // Writes the body in format (2 or 3); format 2 has no place for
    // identities, stamps and attributes and cuts texts at 255 units.
    bool Serialize(RecordWriter& writer, int format) const;
    // In the format of the card's safe; format 3 when it has none (a copy
    // kept in memory loses nothing).
    bool Serialize(RecordWriter& writer) const { return Serialize(writer, StoredFormat()); }
    int StoredFormat() const;

    // The format 3 state as plain data, and back (fields are made anew).
    CardBody ToBody() const;
    void FromBody(const CardBody& body);

    // Writes the record: rewrites it when stored, adds it under the folder id
    // (taking the new id) when not. False without a SafeDatabase or on failure.
    bool Save();
    // Applies `change` (setters of this card and its fields) in memory, then
    // writes the record once. When the safe refuses the write, `undo` puts
    // the card back in memory and the result is false. A card that is not
    // attached or not stored yet only changes in memory (true).
    bool ChangeAndSave(const std::function<void()>& change, const std::function<void()>& undo);

    // Takes ownership of field; index in 0..FieldCount(). False (and the
    // field is deleted) for an index outside that range.
    bool InsertField(std::unique_ptr<Field> field, size_t index);
    // index in 0..FieldCount()-1; false outside.
    bool RemoveField(size_t index);
    // A null text removes the note (the card then has no note section).
    bool SetNote(const char16_t* text);
    void SetIcon(uint16_t icon);
    // Gives the card an empty note when it has none.
    void EnsureNote();
    // Appends a copy of every field of other (not its note) with its type
    // and attributes, and takes its icon; the copies are new fields (no ids,
    // no stamps): a card made from a template.
    bool CopyFrom(const Card& other);
    // Wipes every field's texts and the note in place, keeping the fields
    // (the program locks); nothing is saved. Load puts the texts back.
    void Scrub();
    // The first non-empty field value, or "".
    const std::u16string& Title() const;

    uint32_t Id() const { return id_; }
    void SetId(uint32_t id) { id_ = id; }
    uint32_t FolderId() const { return folderId_; }
    void SetFolderId(uint32_t id) { folderId_ = id; }
    uint16_t Icon() const { return icon_; }
    bool HasNote() const { return note_.has_value(); }
    // "" when the card has no note.
    const std::u16string& Note() const;
    size_t FieldCount() const { return fields_.size(); }
    Field* FieldAt(size_t index) const;
    SafeDatabase* Database() const { return database_; }
    void SetDatabase(SafeDatabase* database) { database_ = database; }

    // Format 3: the identity that names the card on every copy of its safe
    // (zero until it is first stored), its deletion, and the stamps of its
    // own parts.
    const Identity& GetIdentity() const { return identity_; }
    void SetIdentity(const Identity& identity) { identity_ = identity; }
    const std::optional<Deletion>& Deleted() const { return deleted_; }
    void SetDeleted(const std::optional<Deletion>& deleted) { deleted_ = deleted; }
    const Stamp& IconStamp() const { return iconStamp_; }
    const Stamp& NoteStamp() const { return noteStamp_; }
    const Stamp& FolderStamp() const { return folderStamp_; }
    // A move to another folder is stamped apart from edits.
    void StampMove();
    void RestoreFolderStamp(const Stamp& stamp) { folderStamp_ = stamp; }
    const std::vector<RemovedField>& RemovedFields() const { return removed_; }

    // The identity of the folder the card is filed in (set by its folder);
    // a move is a change of history.
    const Identity& FolderIdentity() const { return folderIdentity_; }
    void SetFolderIdentity(const Identity& folder) { folderIdentity_ = folder; }
    FiledCard Filed() const { return FiledCard{ToBody(), folderIdentity_}; }
    // The id of the card's history record (0: none).
    uint32_t HistoryId() const { return historyId_; }
    void SetHistoryId(uint32_t id) { historyId_ = id; }
    // Reads the card's history record; an empty history when it has none.
    // False when the record cannot be read or does not load.
    bool ReadHistory(CardHistory& history) const;
    // Starts a version before a change that a save cannot see coming (a
    // move changes the folder identity first): the card as stored becomes
    // its starting point. Nothing when a session is open already.
    void BeginSession();
    // The user left the card: the open version is closed as written.
    void EndSession();
    bool InSession() const { return session_ != nullptr; }
    // Writes the card's record and, as its history, `history` (its record
    // added, rewritten or, when empty, deleted) in one batch, both or
    // neither; ends the editing session. For a restore, which makes its own
    // version.
    bool SaveWithHistory(const CardHistory& history);

private:
    struct Session;
    void SaveIfStored();
    Stamp NewStamp();
    // Before a card's first save into a format 3 safe: an identity, field
    // ids and stamps for what it holds.
    void PrepareFirstSave();
    // Gives field an id unused in this card (keeping its own when free).
    void AssignFieldId(Field& field);

    SafeDatabase* database_ = nullptr;
    uint32_t id_ = 0;
    uint32_t folderId_ = 0;
    uint16_t icon_ = 0;
    std::optional<std::u16string> note_;
    std::vector<std::unique_ptr<Field>> fields_;
    // Format 3 state (model/FORMAT.md).
    Identity identity_;
    Stamp iconStamp_;
    Stamp folderStamp_;
    Stamp layoutStamp_;
    Stamp noteStamp_;
    std::optional<Deletion> deleted_;
    uint16_t nextFieldId_ = 1;
    std::vector<RemovedField> removed_;
    // Set while ChangeAndSave applies its change: saves wait for its one write.
    bool deferSave_ = false;
    Identity folderIdentity_;
    uint32_t historyId_ = 0;
    std::unique_ptr<Session> session_;

    // The save of a stored format 3 card, with its open version.
    bool SaveInSession(const RecordWriter& body);
    // Writes the body and the history in the caller's or a new batch;
    // historyRequired: both or neither; otherwise the body even when the
    // history cannot go with it (historyWritten tells).
    bool WriteWithHistory(const RecordWriter& body, const CardHistory& history,
                          bool historyRequired, bool* historyWritten);
};
