/*
 * Holds one card: an icon, an ordered list of owned fields and an optional note. A card with a
 * database also has an identity, change stamps and a list of removed field ids. Load and Serialize
 * handle two record layouts: format 3 goes through CardBody (ToBody and FromBody), and any other
 * format uses the flat layout of icon, field count, fields and an optional note section tagged 5.
 * Setters stamp what they change and call SaveIfStored, so a card already in the database writes
 * itself after each change. ChangeAndSave uses deferSave_ to fold several setters into one save
 * and rolls the card back when that save fails.
 */
#include "model/Card.h"

#include <algorithm>
#include <new>

#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"

namespace {
constexpr uint16_t kNoteTag = 5;
constexpr size_t kFieldGrowStep = 32;

const std::u16string& EmptyText() {
    static const std::u16string empty;
    return empty;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
}  // namespace

bool Card::Load(RecordReader& reader, int format) {
    if (format == 3) {
        CardBody body;
        // The fields and note are cleared before reading, so a failed read leaves neither behind.
        fields_.clear();
        note_.reset();
        if (!body.Read(reader))
            return false;
        FromBody(body);
        return true;
    }
    fields_.clear();
    note_.reset();
    uint16_t count = 0;
    if (!reader.ReadU16(icon_) || !reader.ReadU16(count))
        return false;
    // Every field takes at least four bytes; a count beyond that is damage.
    if (count > reader.Remaining() / 4)
        return false;
    fields_.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        auto field = std::make_unique<Field>();
        if (!field->Load(reader)) {
            fields_.clear();
            return false;
        }
        field->SetOwner(this);
        fields_.push_back(std::move(field));
    }
    // A record that ends after the fields has no note, and that is how Serialize writes a card
    // whose note is absent.
    if (reader.Remaining() < 2)
        return true;  // no note section
    uint16_t tag = 0;
    uint16_t length = 0;
    if (!reader.ReadU16(tag) || tag != kNoteTag || !reader.ReadU16(length) ||
        reader.Remaining() / 2 < length) {
        fields_.clear();
        return false;
    }
    std::u16string note(length, u'\0');
    for (char16_t& c : note) {
        uint16_t unit = 0;
        reader.ReadU16(unit);  // cannot fail: the length was checked above
        c = static_cast<char16_t>(unit);
    }
    if (note.size() > kMaxNote) {
        size_t keep = kMaxNote;
        if (IsHighSurrogate(note[keep - 1]))
            --keep;
        note.resize(keep);
    }
    note_ = std::move(note);
    return true;
}

int Card::StoredFormat() const {
    return SafeDatabase::StoredFormatOf(database_);
}

CardBody Card::ToBody() const {
    CardBody body;
    body.identity = identity_;
    body.icon = icon_;
    body.iconStamp = iconStamp_;
    body.folderStamp = folderStamp_;
    body.layoutStamp = layoutStamp_;
    body.deleted = deleted_;
    body.nextFieldId = nextFieldId_;
    body.fields.reserve(fields_.size());
    for (const auto& field : fields_)
        body.fields.push_back(field->State());
    body.note.id = FieldState::kNoteId;
    body.note.stamp = noteStamp_;
    // Note() gives "" for an absent note, so in format 3 an absent note and an empty note both
    // become an empty value. FromBody then sets a present, empty note.
    body.note.value = Note();
    body.removed = removed_;
    return body;
}

void Card::FromBody(const CardBody& body) {
    identity_ = body.identity;
    icon_ = body.icon;
    iconStamp_ = body.iconStamp;
    folderStamp_ = body.folderStamp;
    layoutStamp_ = body.layoutStamp;
    deleted_ = body.deleted;
    nextFieldId_ = body.nextFieldId;
    fields_.clear();
    fields_.reserve(body.fields.size());
    for (const FieldState& state : body.fields) {
        auto field = std::make_unique<Field>();
        field->InitFrom(state);
        field->SetOwner(this);
        fields_.push_back(std::move(field));
    }
    noteStamp_ = body.note.stamp;
    note_ = body.note.value;
    removed_ = body.removed;
}

bool Card::Serialize(RecordWriter& writer, int format) const {
    if (format == 3)
        return ToBody().Write(writer);
    if (!writer.WriteU16(icon_) || !writer.WriteU16(static_cast<uint16_t>(fields_.size())))
        return false;
    for (const auto& field : fields_)
        if (!field->Serialize(writer))
            return false;
    if (!note_)
        return true;
    // The length is stored in 16 bits, so a longer note is cut to 0xFFFF units.
    const size_t length = note_->size() < 0xFFFF ? note_->size() : 0xFFFF;
    if (!writer.WriteU16(kNoteTag) || !writer.WriteU16(static_cast<uint16_t>(length)))
        return false;
    for (size_t i = 0; i < length; ++i)
        if (!writer.WriteU16((*note_)[i]))
            return false;
    return true;
}

bool Card::Save() {
    if (!database_)
        return false;
    // Inside ChangeAndSave, the setters' saves report success without writing, and the one real
    // save follows.
    if (deferSave_)
        return true;
    const int format = StoredFormat();
    // A format-3 card gets its identity, field ids and missing stamps before it is first written.
    if (format == 3 && (id_ == 0 || identity_.IsZero()))
        PrepareFirstSave();
    RecordWriter writer;
    if (!Serialize(writer, format))
        return false;
    // A stored card is rewritten, inside a session for format 3. A new card is added to folderId_
    // and keeps the id the database returns, after which SaveIfStored writes it.
    if (id_ != 0 && format == 3)
        return SaveInSession(writer);
    if (id_ != 0)
        return database_->WriteRecord(writer.Data(), writer.Length(), id_);
    uint32_t id = 0;
    if (!database_->AddRecord(writer.Data(), writer.Length(), folderId_, 0, id))
        return false;
    id_ = id;
    return true;
}

void Card::SaveIfStored() {
    // A card not yet added is only changed in memory, and the result of the save is not reported.
    if (id_ != 0)
        Save();
}

Stamp Card::NewStamp() {
    return database_ ? database_->NewStamp() : Stamp{};
}

void Card::StampMove() {
    folderStamp_ = NewStamp();
}

void Card::PrepareFirstSave() {
    if (identity_.IsZero())
        identity_ = Identity::Random();
    // Each stamp is set only while it is still never set, so repeating the call changes nothing
    // already stamped.
    auto stamp = [this](Stamp& s) {
        if (s.IsNever())
            s = NewStamp();
    };
    for (auto& field : fields_) {
        if (field->Id() == 0)
            AssignFieldId(*field);
        Stamp s = field->LastChange();
        stamp(s);
        field->SetLastChange(s);
    }
    stamp(iconStamp_);
    stamp(folderStamp_);
    stamp(layoutStamp_);
    stamp(noteStamp_);
}

void Card::AssignFieldId(Field& field) {
    auto used = [this, &field](uint16_t id) {
        for (const auto& other : fields_)
            if (other.get() != &field && other->Id() == id)
                return true;
        for (const RemovedField& r : removed_)
            if (r.id == id)
                return true;
        return false;
    };
    const uint16_t own = field.Id();
    // A field keeps its own id unless that id is reserved for the note or the card, or another
    // field or a remembered removal holds it.
    if (own != FieldState::kNoteId && own != FieldState::kCardId && !used(own))
        return;
    // Ids are never reused within a card while a removal remembers them;
    // past the last id, the lowest free one is taken.
    uint16_t id = nextFieldId_;
    // For example, if nextFieldId_ is 7 and 7 is free, the field gets 7 and nextFieldId_ becomes
    // 8. If 7 is taken, the lowest free id from 1 is used, and nextFieldId_ moves only when that
    // id is not below it.
    if (id == FieldState::kNoteId || id == FieldState::kCardId || used(id))
        for (id = 1; id < FieldState::kCardId && used(id); ++id) {
        }
    field.SetId(id);
    if (id >= nextFieldId_ && id < FieldState::kCardId)
        nextFieldId_ = static_cast<uint16_t>(id + 1);
}

bool Card::ChangeAndSave(const std::function<void()>& change, const std::function<void()>& undo) {
    // A card outside the database has nothing that can refuse the change, so the change is applied
    // and counts as accepted.
    if (!database_ || id_ == 0) {
        change();
        return true;
    }
    // The setters change and stamp the card in memory, without a write per
    // setter; the one save below then tells whether the safe took it.
    const CardBody before = ToBody();
    deferSave_ = true;
    change();
    deferSave_ = false;
    if (Save())
        return true;
    deferSave_ = true;
    undo();
    deferSave_ = false;
    // The undo puts the values back; the stamps, ids and removals of the
    // refused change go too.
    if (fields_.size() == before.fields.size()) {
        for (size_t i = 0; i < fields_.size(); ++i) {
            fields_[i]->SetId(before.fields[i].id);
            fields_[i]->SetLastChange(before.fields[i].stamp);
        }
    }
    iconStamp_ = before.iconStamp;
    layoutStamp_ = before.layoutStamp;
    noteStamp_ = before.note.stamp;
    nextFieldId_ = before.nextFieldId;
    removed_ = before.removed;
    return false;
}

bool Card::InsertField(std::unique_ptr<Field> field, size_t index) {
    if (!field || index > fields_.size())
        return false;
    try {
        // Capacity grows by kFieldGrowStep at a time, so inserting one field after another does
        // not reallocate on every insert.
        if (fields_.size() == fields_.capacity())
            fields_.reserve(fields_.size() + kFieldGrowStep);
        field->SetOwner(this);
        Field& added = *field;
        fields_.insert(fields_.begin() + static_cast<ptrdiff_t>(index), std::move(field));
        // A field put back (a move, an undone removal) keeps its id and is
        // no longer removed.
        const uint16_t own = added.Id();
        // A nonzero id that no other field holds marks a field being put back, and its entry in
        // removed_ is erased.
        const bool putBack =
            own != 0 && std::none_of(fields_.begin(), fields_.end(), [&](const auto& other) {
                return other.get() != &added && other->Id() == own;
            });
        if (putBack)
            std::erase_if(removed_, [own](const RemovedField& r) { return r.id == own; });
        AssignFieldId(added);
        if (database_) {
            if (added.LastChange().IsNever())
                added.SetLastChange(NewStamp());
            layoutStamp_ = NewStamp();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    SaveIfStored();
    return true;
}

bool Card::RemoveField(size_t index) {
    if (index >= fields_.size())
        return false;
    const uint16_t id = fields_[index]->Id();
    // Only cards with a database remember the removal of a field with an id. The removal's stamp
    // also becomes the new layout stamp.
    if (database_ && id != 0) {
        try {
            removed_.push_back(RemovedField{id, NewStamp()});
        } catch (const std::bad_alloc&) {
            return false;
        }
        layoutStamp_ = removed_.back().stamp;
    }
    fields_.erase(fields_.begin() + static_cast<ptrdiff_t>(index));
    SaveIfStored();
    return true;
}

bool Card::SetNote(const char16_t* text) {
    // The same text, or null when there is no note, returns true with no new stamp and no save;
    // null removes an existing note.
    if (text ? (note_ && *note_ == text) : !note_)
        return true;
    try {
        if (text)
            note_ = std::u16string(text);
        else
            note_.reset();
    } catch (const std::bad_alloc&) {
        return false;
    }
    noteStamp_ = NewStamp();
    SaveIfStored();
    return true;
}

void Card::SetIcon(uint16_t icon) {
    if (icon_ == icon)
        return;
    icon_ = icon;
    iconStamp_ = NewStamp();
    SaveIfStored();
}

void Card::EnsureNote() {
    if (!note_)
        SetNote(u"");
}

// Fields are appended with id and stamp cleared, so this card assigns its own. The icon is copied
// without a new stamp, the note is not copied, and fields already added stay when a later insert
// fails.
bool Card::CopyFrom(const Card& other) {
    icon_ = other.icon_;
    for (const auto& source : other.fields_) {
        auto field = std::make_unique<Field>();
        FieldState state = source->State();
        state.id = 0;
        state.stamp = Stamp{};
        field->InitFrom(state);
        if (!InsertField(std::move(field), fields_.size()))
            return false;
    }
    return true;
}

const std::u16string& Card::Title() const {
    // The title is the first non-empty field value. The returned reference points into that field
    // or to the static empty string.
    for (const auto& field : fields_)
        if (!field->Value().empty())
            return field->Value();
    return EmptyText();
}

const std::u16string& Card::Note() const {
    return note_ ? *note_ : EmptyText();
}

Field* Card::FieldAt(size_t index) const {
    return index < fields_.size() ? fields_[index].get() : nullptr;
}
