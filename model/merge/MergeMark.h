// The mark "changed on two devices" on a card, cleared when the user opens
// the card: its history's losing versions become ordinary ones (the cap
// applies to them again) and the card leaves the meta record's list. A
// merge keeps a losing version's flag only while every copy has it
// (arkstore/MERGE.md), so the mark does not come back.
#pragma once

#include <cstdint>

#include "model/Identity.h"

class SafeDatabase;

namespace merge {

// Whether the safe's meta record marks the card (loaded by LoadFolders).
bool IsChangedOnTwoDevices(const SafeDatabase& safe, const Identity& card);

// Clears the mark of the card stored as record cardId, in one batch: the
// flag of its history's losing versions and its entry in the meta record.
// True when done or when there was nothing to clear; false when a write
// failed (the mark then stays, and the next opening clears it).
bool ClearChangedOnTwoDevices(SafeDatabase& safe, uint32_t cardId, const Identity& card);

}  // namespace merge
