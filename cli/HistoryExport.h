// The members `export --format json --with-history` adds to the plain
// version 2 export: each card's history, the deleted folders and cards,
// the deletions record and the card marks of the meta record.
#pragma once

#include <string>

#include "model/CardHistory.h"

struct MetaRecord;
struct Identity;
namespace merge {
struct SafeImage;
}

namespace cli {

// ",\n<pad>\"history\": [...]": the versions of card's history, newest
// first (an empty list when it has none).
std::string JsonHistoryMember(const merge::SafeImage& image, const Identity& card,
                              const std::string& pad);
// The top-level members after "folders", each starting with ",\n".
std::string JsonRemovedMembers(const merge::SafeImage& image, const MetaRecord& meta);

// How the JSON names a history change's kind and a deleted object's kind.
const char* ChangeName(ChangeKind what);
const char* DeletedKindName(uint8_t kind);  // null for a kind without a name

}  // namespace cli
