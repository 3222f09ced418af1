/*
 * Holds one field's type, name, value and attributes, together with its id and stamp. The setters
 * compare first and call Changed only on a real change. Changed stamps the field and saves its
 * card when an owner is set. Fields built by Init or InitFrom have no owner, so changes to them
 * stay in memory.
 */
#include "model/Field.h"

#include "model/Card.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"

void Field::Init(uint16_t type, std::u16string_view name, std::u16string_view value) {
    type_ = type;
    name_.assign(name);
    value_.assign(value);
    attributes_ = FieldAttributes{};
    id_ = 0;
    stamp_ = Stamp{};
    owner_ = nullptr;
}

void Field::InitFrom(const FieldState& state) {
    type_ = state.type;
    name_ = state.name;
    value_ = state.value;
    attributes_ = state.attributes;
    id_ = state.id;
    stamp_ = state.stamp;
    owner_ = nullptr;
}

FieldState Field::State() const {
    FieldState state;
    state.id = id_;
    state.stamp = stamp_;
    state.type = type_;
    state.attributes = attributes_;
    state.name = name_;
    state.value = value_;
    return state;
}

void Field::Changed() {
    if (!owner_)
        return;
    if (SafeDatabase* database = owner_->Database())
        stamp_ = database->NewStamp();
    // Without a database the stamp stays as it was, but the card is still saved.
    owner_->Save();
}

bool Field::SetName(const char16_t* text) {
    if (!text)
        return false;
    // An unchanged value returns true without a new stamp or a save.
    if (name_ == text)
        return true;
    name_ = text;
    Changed();
    return true;
}

bool Field::SetValue(const char16_t* text) {
    if (!text)
        return false;
    if (value_ == text)
        return true;
    value_ = text;
    Changed();
    return true;
}

void Field::SetType(uint16_t type) {
    if (type_ == type)
        return;
    type_ = type;
    Changed();
}

void Field::SetAttributes(const FieldAttributes& attributes) {
    if (attributes_ == attributes)
        return;
    attributes_ = attributes;
    Changed();
}

bool Field::Load(RecordReader& reader) {
    // This form holds type, name and value only; id, stamp and attributes are neither read nor
    // written here.
    return reader.ReadU16(type_) && reader.ReadString(name_) && reader.ReadString(value_);
}

bool Field::Serialize(RecordWriter& writer) const {
    return writer.WriteU16(type_) && writer.WriteString(name_) && writer.WriteString(value_);
}
