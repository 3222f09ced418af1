// Reads the two resource formats that carry built-in records:
//
// "RECORDS": uint16 offset T of the record table, one unread uint16, the
// records back to back, and at T (possibly odd) n + 1 uint16 offsets: the
// start of each record, then the end of the last. Each record starts with
// its uint16 id, then a card or folder body.
//
// Template names (raw data): NUL-terminated UTF-16 names, each followed by an
// unread uint16; an empty name ends the list.
//
// Each resource is looked up in the language module first (when one is
// given and holds it), then among the program's own resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Types.h"

class RecordReader;

// Record index of "RECORDS" resourceId into reader (position 0 = the id).
// False when the resource or the record is missing or out of bounds.
bool LoadResourceRecord(HMODULE language, uint16_t resourceId, size_t index, RecordReader& reader);
// Name index of the raw-data resource resourceId; false when the list is shorter.
bool LoadTemplateName(HMODULE language, uint16_t resourceId, size_t index, std::u16string& name);
