// Taking a card back to one of its earlier versions (model/CardHistory.h):
// the restored state becomes the newest, and the state it replaces closes
// as a version, so nothing is lost.
#pragma once

#include <cstddef>

class Card;
class FolderList;

// Restores versions[index] of card's history in one batch: the card's
// record, its folder (when the version was filed in another folder that
// still exists; otherwise the card stays where it is) and its history.
// The open editing session closes first. False, with the card and the safe
// as they were, when the history does not read, the version does not fit
// the card, or the safe refused.
bool RestoreCardVersion(FolderList& folders, Card& card, size_t index);
