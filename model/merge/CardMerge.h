// The merge of one card (or stored template) found on both sides: its
// fields, note, icon, folder, order and history, each by its own stamps.
// Deletion is decided by the caller, which knows the folders.
#pragma once

#include "model/merge/SafeImage.h"

namespace merge {

// The newer of two states of one field: by stamp, then (equal stamps, which
// only a replica tag met twice gives) by type, name, value and attributes,
// so that every copy picks the same.
bool NewerField(const FieldState& a, const FieldState& b);

// a and b: one card's two sides (their deleted marks are left to the
// caller; the result's is a's). The result's history is the union of both,
// a field's losing version added as a version flagged merge loser unless
// the union's ordinary versions already hold it, the cap applied to the
// ordinary versions after the union. Idempotent, commutative and
// associative.
ImageCard MergeCard(const ImageCard& a, const ImageCard& b, size_t cap);

// Every stamp of the body but its deletion's: the newest is the card's last
// change, which a deletion must be newer than to win.
Stamp LastChange(const CardBody& body);

// Whether the card's history holds a version a merge lost that the user
// has not seen yet.
bool HasMergeLoser(const CardHistory& history);

}  // namespace merge
