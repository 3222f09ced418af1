/*
 * Encodes and decodes format 3 card and folder bodies value by value in one fixed order. Each read
 * step is chained, so the first short or bad value ends the load with false. Every count read from
 * the data is checked against the bytes left before anything is allocated, and a body must be used
 * up exactly. Field values go through ReadFieldValue and WriteFieldValue, so type 5 uses the seed
 * encoding and every other type plain text; the history code reuses those two.
 */
#include "model/CardBody.h"

#include <algorithm>

#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SeedValue.h"

namespace {

// The field type whose value is stored in the seed encoding rather than as text.
constexpr uint16_t kSeedType = 5;

// Consumes the leading uint16 and accepts only kBodyFormat3.
bool ReadFormat(RecordReader& reader) {
    uint16_t format = 0;
    return reader.ReadU16(format) && format == kBodyFormat3;
}

// The flag byte must be 0 or 1; any other value fails. The optional is reset before the stamp is
// read, so a read that fails after flag 1 leaves it empty rather than holding a former deletion.
// Folders pass withOrigin false and store no origin.
bool ReadDeletion(RecordReader& reader, std::optional<Deletion>& deleted, bool withOrigin) {
    uint8_t flag = 0;
    if (!reader.ReadU8(flag) || flag > 1)
        return false;
    deleted.reset();
    if (flag == 0)
        return true;
    Deletion d;
    if (!d.stamp.Read(reader) || (withOrigin && !d.origin.Read(reader)))
        return false;
    deleted = d;
    return true;
}

// Mirrors ReadDeletion: a single 0, or 1 followed by the stamp and, for cards, the origin.
bool WriteDeletion(RecordWriter& writer, const std::optional<Deletion>& deleted, bool withOrigin) {
    if (!deleted)
        return writer.WriteByte(0);
    return writer.WriteByte(1) && deleted->stamp.Write(writer) &&
           (!withOrigin || deleted->origin.Write(writer));
}

// Layout: id, stamp, type, attributes, name, value. The type comes before the value because it
// picks the value's encoding, so WriteField must keep the same order.
bool ReadField(RecordReader& reader, FieldState& field) {
    return reader.ReadU16(field.id) && field.stamp.Read(reader) && reader.ReadU16(field.type) &&
           field.attributes.Read(reader) && reader.ReadText(field.name) &&
           ReadFieldValue(field.type, reader, field.value);
}

bool WriteField(RecordWriter& writer, const FieldState& field) {
    return writer.WriteU16(field.id) && field.stamp.Write(writer) && writer.WriteU16(field.type) &&
           field.attributes.Write(writer) && writer.WriteText(field.name) &&
           WriteFieldValue(field.type, field.value, writer);
}

}  // namespace

// Looks at the first two bytes only, without parsing: low byte kBodyFormat3, high byte 0. Null or
// fewer than two bytes gives false.
bool IsFormat3Body(const uint8_t* data, size_t length) {
    return data && length >= 2 && data[0] == kBodyFormat3 && data[1] == 0;
}

bool ReadFieldValue(uint16_t type, RecordReader& reader, std::u16string& value) {
    return type == kSeedType ? ReadSeedValue(reader, value) : reader.ReadText(value);
}

bool WriteFieldValue(uint16_t type, const std::u16string& value, RecordWriter& writer) {
    return type == kSeedType ? WriteSeedValue(value, writer) : writer.WriteText(value);
}

bool CardBody::Read(RecordReader& reader) {
    uint16_t count = 0;
    if (!ReadFormat(reader) || !identity.Read(reader) || !reader.ReadU16(icon) ||
        !iconStamp.Read(reader) || !folderStamp.Read(reader) || !layoutStamp.Read(reader) ||
        !ReadDeletion(reader, deleted, true) || !reader.ReadU16(nextFieldId) ||
        !reader.ReadU16(count))
        return false;
    // A field takes at least 2 + 12 + 2 + 1 + 2 + 2 bytes; a count beyond
    // what is left is damage, never an allocation.
    if (count > reader.Remaining() / 21)
        return false;
    // Safe to size now: with 42 bytes left, count is at most 2.
    fields.assign(count, FieldState{});
    for (FieldState& field : fields) {
        // Ids 0 and 65535 are kept for the note and the card itself, so no field may use them.
        if (!ReadField(reader, field) || field.id == FieldState::kNoteId ||
            field.id == FieldState::kCardId)
            return false;
    }
    // Pairwise check for duplicate ids; it runs only after every field has loaded.
    for (size_t i = 0; i < fields.size(); ++i)
        for (size_t k = i + 1; k < fields.size(); ++k)
            if (fields[i].id == fields[k].id)
                return false;
    note = FieldState{};
    uint16_t removedCount = 0;
    // Each removed entry is a 2-byte id and a 12-byte stamp, hence the bound of 14 bytes per
    // entry.
    if (!note.stamp.Read(reader) || !reader.ReadText(note.value) || !reader.ReadU16(removedCount) ||
        removedCount > reader.Remaining() / 14)
        return false;
    removed.assign(removedCount, RemovedField{});
    for (RemovedField& r : removed)
        if (!reader.ReadU16(r.id) || !r.stamp.Read(reader))
            return false;
    return reader.Remaining() == 0;
}

// Counts are stored as uint16, so larger ones are refused before anything is written. The write
// order must match Read exactly. Of the note, only its stamp and value are written.
bool CardBody::Write(RecordWriter& writer) const {
    if (fields.size() > 0xFFFF || removed.size() > 0xFFFF)
        return false;
    if (!writer.WriteU16(kBodyFormat3) || !identity.Write(writer) || !writer.WriteU16(icon) ||
        !iconStamp.Write(writer) || !folderStamp.Write(writer) || !layoutStamp.Write(writer) ||
        !WriteDeletion(writer, deleted, true) || !writer.WriteU16(nextFieldId) ||
        !writer.WriteU16(static_cast<uint16_t>(fields.size())))
        return false;
    for (const FieldState& field : fields)
        if (!WriteField(writer, field))
            return false;
    if (!note.stamp.Write(writer) || !writer.WriteText(note.value) ||
        !writer.WriteU16(static_cast<uint16_t>(removed.size())))
        return false;
    for (const RemovedField& r : removed)
        if (!writer.WriteU16(r.id) || !r.stamp.Write(writer))
            return false;
    return true;
}

// Identity, icon, name stamp, name, then a deletion without an origin; the body must end there.
bool FolderBody::Read(RecordReader& reader) {
    return ReadFormat(reader) && identity.Read(reader) && reader.ReadU16(icon) &&
           nameStamp.Read(reader) && reader.ReadText(name) &&
           ReadDeletion(reader, deleted, false) && reader.Remaining() == 0;
}

bool FolderBody::Write(RecordWriter& writer) const {
    return writer.WriteU16(kBodyFormat3) && identity.Write(writer) && writer.WriteU16(icon) &&
           nameStamp.Write(writer) && writer.WriteText(name) &&
           WriteDeletion(writer, deleted, false);
}
