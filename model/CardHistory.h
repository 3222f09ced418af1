// The history of one card (record kind 3): its closed versions, newest
// first, each the field-level changes one editing session made, kept as the
// earlier state of every field it changed, so that the card can be walked
// back version by version. The card's own record holds only its current
// state; everything earlier lives here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/CardBody.h"
#include "model/FieldState.h"
#include "model/Identity.h"
#include "model/Stamp.h"

class RecordReader;
class RecordWriter;

enum class ChangeKind : uint8_t {
    kValue = 1,
    kName = 2,
    kType = 3,
    kAttributes = 4,
    kAdded = 5,
    kRemoved = 6,
    kPosition = 7,  // card-level (field id 65535): the order of the fields
    kIcon = 8,      // card-level
    kFolder = 9,    // card-level
};

// One change of one version. Which members count depends on `what`:
// - value, name, type, attributes: `earlier` is the field's whole state
//   before the version (a field that changed in several ways is one change,
//   named by the first of value, name, type, attributes that differs);
// - added: `earlier` is the field as the version left it (nothing existed
//   before; walking back removes it);
// - removed: `earlier` is the field before its removal, `position` its index
//   among the card's fields then;
// - position: `earlier.stamp` is the earlier layout stamp, `order` the ids of
//   the fields that the version kept, in their earlier order;
// - icon: `earlier.stamp` the earlier icon stamp, `icon` the earlier icon;
// - folder: `earlier.stamp` the earlier folder stamp, `folder` the identity
//   of the earlier folder.
struct HistoryChange {
    uint16_t fieldId = 0;  // FieldState::kNoteId, a field's id, or FieldState::kCardId
    ChangeKind what = ChangeKind::kValue;
    FieldState earlier;
    uint16_t position = 0;
    std::vector<uint16_t> order;
    uint16_t icon = 0;
    Identity folder;

    bool operator==(const HistoryChange&) const = default;
};

struct HistoryVersion {
    static constexpr uint8_t kMergeLoser = 1;  // kept beyond the cap until the card is opened

    Stamp closed;       // when the version closed
    uint8_t flags = 0;  // unknown bits kept as read
    std::vector<HistoryChange> changes;

    bool IsMergeLoser() const { return (flags & kMergeLoser) != 0; }
    bool operator==(const HistoryVersion&) const = default;
};

// A card with the identity of the folder it is filed in: the folder is the
// record's parent, not part of its body, but a move is a change of history.
struct FiledCard {
    CardBody body;
    Identity folder;
    bool operator==(const FiledCard&) const = default;
};

struct CardHistory {
    static constexpr size_t kDefaultCap = 10;

    Identity card;
    std::vector<HistoryVersion> versions;  // newest first

    // False for a body that is not format 3, ends early, holds an unknown
    // change kind, a card-level kind on a field or a field kind on the card,
    // a note change other than its value, a count beyond what the record can
    // hold, or bytes left over.
    bool Read(RecordReader& reader);
    // False when a count or text cannot be stored.
    bool Write(RecordWriter& writer) const;

    // Puts version in front (it closed last). Nothing for an empty version.
    void Add(HistoryVersion version);
    // Drops the oldest versions beyond the `cap` newest unflagged ones;
    // versions a merge lost (flag bit 0) are never dropped here.
    void ApplyCap(size_t cap = kDefaultCap);

    bool operator==(const CardHistory&) const = default;
};

// The version that closes when `before` has become `after`: the changes that
// turned one into the other, each holding the earlier state; nothing when the
// two are the same (the deleted mark and the removed-fields list are not
// history). Changes come in a fixed order: by field id, the note first and
// the card's own last.
std::optional<HistoryVersion> CloseVersion(const FiledCard& before, const FiledCard& after,
                                           Stamp closedAt);
// The same for a card that stayed in its folder.
std::optional<HistoryVersion> CloseVersion(const CardBody& before, const CardBody& after,
                                           Stamp closedAt);

// The card as it was before versions[index] closed: the current card with
// the earlier states of every version from the newest down to index put
// back. The next field id stays the current one (ids are never reused) and
// the deleted mark is the current one. Nothing when index is out of range
// or a version does not fit the card (a field it names is missing).
std::optional<FiledCard> RestoreVersion(const FiledCard& current, const CardHistory& history,
                                        size_t index);

// Restores versions[index] as the newest state: every field, and the icon,
// folder and order, that the restore changes take the stamp `now` (so that a
// merge orders the restore after everything it replaces; a field it takes
// away is listed as removed at `now`), and the current state goes into the
// history as a version closed at `now`, so nothing is lost. The caller
// applies the cap. Nothing (history unchanged) when RestoreVersion fails.
std::optional<FiledCard> RestoreAsNewest(const FiledCard& current, CardHistory& history,
                                         size_t index, Stamp now);
