#include "model/Field.h"

#include "model/Card.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"

void Field::Init(uint16_t type, std::u16string_view name, std::u16string_view value) {
    type_ = type;
    name_.assign(name);
    value_.assign(value);
    owner_ = nullptr;
}

void Field::SaveOwner() {
    if (owner_)
        owner_->Save();
}

bool Field::SetName(const char16_t* text) {
    if (!text)
        return false;
    name_ = text;
    SaveOwner();
    return true;
}

bool Field::SetValue(const char16_t* text) {
    if (!text)
        return false;
    value_ = text;
    SaveOwner();
    return true;
}

void Field::SetType(uint16_t type) {
    type_ = type;
    SaveOwner();
}

bool Field::Load(RecordReader& reader) {
    return reader.ReadU16(type_) && reader.ReadString(name_) && reader.ReadString(value_);
}

bool Field::Serialize(RecordWriter& writer) const {
    return writer.WriteU16(type_) && writer.WriteString(name_) && writer.WriteString(value_);
}
