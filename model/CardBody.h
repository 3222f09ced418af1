// The record bodies of format 3 cards, stored templates and folders as plain
// data (model/FORMAT.md, "Format 3 record bodies"), and their encoding. The
// Card and Folder objects of the program load from and save to these; a merge
// works on them directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/FieldState.h"
#include "model/Identity.h"
#include "model/Stamp.h"

class RecordReader;
class RecordWriter;

// Every format 3 body of the model's kinds starts with this uint16.
inline constexpr uint16_t kBodyFormat3 = 3;

struct Deletion {
    Stamp stamp;
    Identity origin;  // the folder a card was in (zero for folders)
    bool operator==(const Deletion&) const = default;
};

struct RemovedField {
    uint16_t id = 0;
    Stamp stamp;
    bool operator==(const RemovedField&) const = default;
};

struct CardBody {
    Identity identity;
    uint16_t icon = 0;
    Stamp iconStamp;
    Stamp folderStamp;  // the last move
    Stamp layoutStamp;  // the last change of the fields' order
    std::optional<Deletion> deleted;
    uint16_t nextFieldId = 1;
    std::vector<FieldState> fields;
    FieldState note;  // id 0
    std::vector<RemovedField> removed;

    bool operator==(const CardBody&) const = default;

    // False for a body that is not format 3 or ends early, a field id of 0 or
    // 65535 or used twice, a text or attribute running past the end, or bytes
    // left over; the body is then unspecified.
    bool Read(RecordReader& reader);
    // False when a value cannot be stored (a text beyond 65535 units, a seed
    // that does not parse); nothing the writer holds is then a record.
    bool Write(RecordWriter& writer) const;
};

struct FolderBody {
    Identity identity;
    uint16_t icon = 0;
    Stamp nameStamp;
    std::u16string name;
    std::optional<Deletion> deleted;  // origin unused

    bool operator==(const FolderBody&) const = default;

    bool Read(RecordReader& reader);
    bool Write(RecordWriter& writer) const;
};

// Whether a record body starts with the format 3 marker.
bool IsFormat3Body(const uint8_t* data, size_t length);

// A field's value as its type stores it: a seed (type 5) parsed, any other
// type as text.
bool ReadFieldValue(uint16_t type, RecordReader& reader, std::u16string& value);
bool WriteFieldValue(uint16_t type, const std::u16string& value, RecordWriter& writer);
