#include "model/Card.h"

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

Card::~Card() = default;

bool Card::Load(RecordReader& reader) {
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

bool Card::Serialize(RecordWriter& writer) const {
    if (!writer.WriteU16(icon_) || !writer.WriteU16(static_cast<uint16_t>(fields_.size())))
        return false;
    for (const auto& field : fields_)
        if (!field->Serialize(writer))
            return false;
    if (!note_)
        return true;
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
    RecordWriter writer;
    if (!Serialize(writer))
        return false;
    if (id_ != 0)
        return database_->WriteRecord(writer.Data(), writer.Length(), id_);
    uint32_t id = 0;
    if (!database_->AddRecord(writer.Data(), writer.Length(), folderId_, 0, id))
        return false;
    id_ = id;
    return true;
}

void Card::SaveIfStored() {
    if (id_ != 0)
        Save();
}

bool Card::ChangeAndSave(const std::function<void()>& change, const std::function<void()>& undo) {
    SafeDatabase* database = database_;
    if (!database || id_ == 0) {
        change();
        return true;
    }
    // Detached, the setters change the card in memory only (no write per
    // setter); the one save below then tells whether the safe took it.
    database_ = nullptr;
    change();
    database_ = database;
    if (Save())
        return true;
    database_ = nullptr;
    undo();
    database_ = database;
    return false;
}

bool Card::InsertField(std::unique_ptr<Field> field, size_t index) {
    if (!field || index > fields_.size())
        return false;
    try {
        if (fields_.size() == fields_.capacity())
            fields_.reserve(fields_.size() + kFieldGrowStep);
        field->SetOwner(this);
        fields_.insert(fields_.begin() + static_cast<ptrdiff_t>(index), std::move(field));
    } catch (const std::bad_alloc&) {
        return false;
    }
    SaveIfStored();
    return true;
}

bool Card::RemoveField(size_t index) {
    if (index >= fields_.size())
        return false;
    fields_.erase(fields_.begin() + static_cast<ptrdiff_t>(index));
    SaveIfStored();
    return true;
}

bool Card::SetNote(const char16_t* text) {
    try {
        if (text)
            note_ = std::u16string(text);
        else
            note_.reset();
    } catch (const std::bad_alloc&) {
        return false;
    }
    SaveIfStored();
    return true;
}

void Card::SetIcon(uint16_t icon) {
    icon_ = icon;
    SaveIfStored();
}

void Card::EnsureNote() {
    if (!note_)
        SetNote(u"");
}

bool Card::CopyFrom(const Card& other) {
    icon_ = other.icon_;
    for (const auto& source : other.fields_) {
        auto field = std::make_unique<Field>();
        field->Init(source->Type(), source->Name(), source->Value());
        if (!InsertField(std::move(field), fields_.size()))
            return false;
    }
    return true;
}

const std::u16string& Card::Title() const {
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
