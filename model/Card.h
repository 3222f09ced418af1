// One entry of the safe: an icon, an ordered list of fields and an optional
// note, stored as one record of kind 0 whose parent is the card's folder.
//
// Write-through: once a card is attached (it has a SafeDatabase, set by its
// folder) and stored (id != 0), every change of a field, the note or the
// icon rewrites its record at once. An unattached card changes only in
// memory. The card owns its fields; the SafeDatabase is borrowed and must
// outlive the card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Field.h"

class RecordReader;
class RecordWriter;
class SafeDatabase;

class Card {
public:
    // The loader keeps at most this many code units of a stored note.
    static constexpr size_t kMaxNote = 1023;

    Card() = default;
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;
    virtual ~Card();

    // Replaces icon, fields and note with the record body at the reader's
    // position. A note longer than kMaxNote is cut at a character boundary.
    // False on a record that ends early or has a note tag other than 5; the
    // card's previous content is gone then.
    virtual bool Load(RecordReader& reader);
    bool Serialize(RecordWriter& writer) const;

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
    // Appends a copy of every field of other (not its note) and takes its icon.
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

private:
    void SaveIfStored();

    SafeDatabase* database_ = nullptr;
    uint32_t id_ = 0;
    uint32_t folderId_ = 0;
    uint16_t icon_ = 0;
    std::optional<std::u16string> note_;
    std::vector<std::unique_ptr<Field>> fields_;
};
