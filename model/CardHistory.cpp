/*
 * Keeps a card's history as its current body followed by versions, newest first. Each version
 * lists changes that hold the earlier state of what changed, so undoing it turns the next-newer
 * state back into the older one. CloseVersion compares two filed cards and builds such a version.
 * RestoreVersion starts from the current card and undoes versions 0 through index in turn.
 * RestoreAsNewest also restamps what differs and records the restore itself as a new version. Read
 * and Write encode the record, bounding every count by the bytes left.
 */
#include "model/CardHistory.h"

#include <algorithm>

#include "model/RecordReader.h"
#include "model/RecordWriter.h"

namespace {

// The smallest change: field id, kind, then an icon change's stamp and icon.
constexpr size_t kMinChange = 2 + 1 + 12 + 2;
// The smallest version: stamp, flags, change count.
constexpr size_t kMinVersion = 12 + 1 + 2;

// ReadChange requires exactly these kinds to carry kCardId as their field id.
bool IsCardLevel(ChangeKind what) {
    return what == ChangeKind::kPosition || what == ChangeKind::kIcon ||
           what == ChangeKind::kFolder;
}

// The card body's field layout without the id, which a change carries as fieldId.
bool ReadState(RecordReader& reader, FieldState& field) {
    return field.stamp.Read(reader) && reader.ReadU16(field.type) &&
           field.attributes.Read(reader) && reader.ReadText(field.name) &&
           ReadFieldValue(field.type, reader, field.value);
}

bool WriteState(RecordWriter& writer, const FieldState& field) {
    return field.stamp.Write(writer) && writer.WriteU16(field.type) &&
           field.attributes.Write(writer) && writer.WriteText(field.name) &&
           WriteFieldValue(field.type, field.value, writer);
}

// Layout: field id, kind byte (1 to 9), then by kind. A position change holds a stamp and an id
// list, an icon change a stamp and an icon, a folder change a stamp and an identity. Every other
// kind holds the full earlier state, and a removal adds its index.
bool ReadChange(RecordReader& reader, HistoryChange& change) {
    uint8_t what = 0;
    if (!reader.ReadU16(change.fieldId) || !reader.ReadU8(what) || what < 1 || what > 9)
        return false;
    change.what = static_cast<ChangeKind>(what);
    const bool onCard = change.fieldId == FieldState::kCardId;
    if (onCard != IsCardLevel(change.what))
        return false;
    // Reset and given the change's id, so no content from an earlier use of the object remains.
    change.earlier = FieldState{};
    change.earlier.id = change.fieldId;
    switch (change.what) {
        case ChangeKind::kPosition: {
            uint16_t count = 0;
            // Each listed id takes 2 bytes, so the count is bounded by half the bytes left.
            if (!change.earlier.stamp.Read(reader) || !reader.ReadU16(count) ||
                count > reader.Remaining() / 2)
                return false;
            change.order.assign(count, 0);
            for (uint16_t& id : change.order)
                if (!reader.ReadU16(id) || id == FieldState::kNoteId || id == FieldState::kCardId)
                    return false;
            return true;
        }
        case ChangeKind::kIcon:
            return change.earlier.stamp.Read(reader) && reader.ReadU16(change.icon);
        case ChangeKind::kFolder:
            return change.earlier.stamp.Read(reader) && change.folder.Read(reader);
        default:
            break;
    }
    if (!ReadState(reader, change.earlier))
        return false;
    if (change.fieldId == FieldState::kNoteId) {
        // The note is a value and nothing else: a plain text without a name.
        const FieldState& note = change.earlier;
        return change.what == ChangeKind::kValue && note.type == 0 && note.name.empty() &&
               note.attributes.IsDefault();
    }
    // Only a removal stores the index it was removed from.
    return change.what != ChangeKind::kRemoved || reader.ReadU16(change.position);
}

// Mirrors ReadChange byte for byte; the note goes through the default path with the plain state
// NoteState gives it.
bool WriteChange(RecordWriter& writer, const HistoryChange& change) {
    if (!writer.WriteU16(change.fieldId) || !writer.WriteByte(static_cast<uint8_t>(change.what)))
        return false;
    switch (change.what) {
        case ChangeKind::kPosition:
            if (change.order.size() > 0xFFFF || !change.earlier.stamp.Write(writer) ||
                !writer.WriteU16(static_cast<uint16_t>(change.order.size())))
                return false;
            for (uint16_t id : change.order)
                if (!writer.WriteU16(id))
                    return false;
            return true;
        case ChangeKind::kIcon:
            return change.earlier.stamp.Write(writer) && writer.WriteU16(change.icon);
        case ChangeKind::kFolder:
            return change.earlier.stamp.Write(writer) && change.folder.Write(writer);
        default:
            return WriteState(writer, change.earlier) &&
                   (change.what != ChangeKind::kRemoved || writer.WriteU16(change.position));
    }
}

// Linear search returning the first match, or null when no field has the id.
const FieldState* FindField(const std::vector<FieldState>& fields, uint16_t id) {
    for (const FieldState& field : fields)
        if (field.id == id)
            return &field;
    return nullptr;
}

HistoryChange MakeChange(uint16_t id, ChangeKind what, const FieldState& earlier) {
    HistoryChange change;
    change.fieldId = id;
    change.what = what;
    change.earlier = earlier;
    return change;
}

// A card-level change holding the card's earlier stamp of what it changes.
HistoryChange CardChange(ChangeKind what, Stamp earlier) {
    HistoryChange change;
    change.fieldId = FieldState::kCardId;
    change.what = what;
    change.earlier.id = FieldState::kCardId;
    change.earlier.stamp = earlier;
    return change;
}

// The first of value, name, type, attributes in which two states of a field
// differ; value when only the stamp does.
ChangeKind HowChanged(const FieldState& before, const FieldState& after) {
    if (before.value != after.value)
        return ChangeKind::kValue;
    if (before.name != after.name)
        return ChangeKind::kName;
    if (before.type != after.type)
        return ChangeKind::kType;
    if (!(before.attributes == after.attributes))
        return ChangeKind::kAttributes;
    return ChangeKind::kValue;
}

// Compares content only, ignoring id and stamp; RestoreAsNewest uses it to keep a stamp when a
// field's content is unchanged.
bool SameContent(const FieldState& a, const FieldState& b) {
    return a.type == b.type && a.attributes == b.attributes && a.name == b.name &&
           a.value == b.value;
}

// The ids of `fields` that `other` holds too, in the order of `fields`.
std::vector<uint16_t> KeptOrder(const std::vector<FieldState>& fields,
                                const std::vector<FieldState>& other) {
    std::vector<uint16_t> ids;
    for (const FieldState& field : fields)
        if (FindField(other, field.id))
            ids.push_back(field.id);
    return ids;
}

// The card note as a field state of history: id 0, plain text, no name.
FieldState NoteState(const CardBody& body) {
    FieldState note;
    note.id = FieldState::kNoteId;
    note.stamp = body.note.stamp;
    note.value = body.note.value;
    return note;
}

// Puts one change's earlier state back into card; false when the card does
// not hold what the change expects.
bool Undo(const HistoryChange& change, FiledCard& card) {
    CardBody& body = card.body;
    auto& fields = body.fields;
    // Found before the switch; the card-level cases ignore it.
    auto at = std::find_if(fields.begin(), fields.end(),
                           [&](const FieldState& f) { return f.id == change.fieldId; });
    switch (change.what) {
        case ChangeKind::kIcon:
            body.icon = change.icon;
            body.iconStamp = change.earlier.stamp;
            return true;
        case ChangeKind::kFolder:
            card.folder = change.folder;
            body.folderStamp = change.earlier.stamp;
            return true;
        case ChangeKind::kPosition:
            // Done by UndoVersion once the fields are back.
            return true;
        case ChangeKind::kAdded:
            // Undoing an addition takes the field away again; it is false if the field is already
            // gone.
            if (at == fields.end())
                return false;
            fields.erase(at);
            return true;
        case ChangeKind::kRemoved:
            // Put back by UndoVersion at its position, once the others are in order.
            return at == fields.end();
        default:
            // The note takes back only its stamp and value.
            if (change.fieldId == FieldState::kNoteId) {
                body.note.stamp = change.earlier.stamp;
                body.note.value = change.earlier.value;
                return true;
            }
            if (at == fields.end())
                return false;
            *at = change.earlier;
            // The id comes from fieldId, so the slot keeps its identity whatever earlier.id holds.
            at->id = change.fieldId;
            return true;
    }
}

// Works in three passes whose order matters. First each change is undone, which also takes added
// fields away. Next the order is restored. Last, removed fields are reinserted, so indices refer
// to a list that already has its earlier order. Any change that does not fit makes it false, and
// the card is then partly changed.
bool UndoVersion(const HistoryVersion& version, FiledCard& card) {
    for (const HistoryChange& change : version.changes)
        if (!Undo(change, card))
            return false;
    auto& fields = card.body.fields;
    for (const HistoryChange& change : version.changes) {
        if (change.what != ChangeKind::kPosition)
            continue;
        // The kept fields in their earlier order; any the list does not name
        // (a version that does not fit exactly) follow as they are.
        std::stable_sort(fields.begin(), fields.end(),
                         [&](const FieldState& a, const FieldState& b) {
                             // An id missing from the list ranks as the list's length, after every
                             // named id.
                             auto rank = [&](uint16_t id) {
                                 return std::find(change.order.begin(), change.order.end(), id) -
                                        change.order.begin();
                             };
                             return rank(a.id) < rank(b.id);
                         });
        // The layout stamp goes back with the order.
        card.body.layoutStamp = change.earlier.stamp;
    }
    // Removed fields go back at their earlier index, lowest first, which
    // rebuilds the earlier order exactly.
    std::vector<const HistoryChange*> removed;
    for (const HistoryChange& change : version.changes)
        if (change.what == ChangeKind::kRemoved)
            removed.push_back(&change);
    std::stable_sort(
        removed.begin(), removed.end(),
        [](const HistoryChange* a, const HistoryChange* b) { return a->position < b->position; });
    // Example: earlier [A,B,C,D] with A removed at 0 and C at 2 leaves [B,D]. Inserting A at 0
    // gives [A,B,D], then C at 2 gives [A,B,C,D].
    for (const HistoryChange* change : removed) {
        if (FindField(fields, change->fieldId))
            return false;
        FieldState field = change->earlier;
        field.id = change->fieldId;
        // Clamped to the current size, so an index that no longer fits appends.
        const size_t index = std::min<size_t>(change->position, fields.size());
        fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(index), field);
        // The field exists again, so its removal entry is dropped.
        auto& gone = card.body.removed;
        gone.erase(std::remove_if(gone.begin(), gone.end(),
                                  [&](const RemovedField& r) { return r.id == field.id; }),
                   gone.end());
    }
    return true;
}

}  // namespace

// The record's own format marker is followed by the card body, which carries its own marker.
// Versions and their changes are bounded by their smallest encoded sizes before allocation, and
// the record must end exactly.
bool CardHistory::Read(RecordReader& reader) {
    uint16_t format = 0, count = 0;
    if (!reader.ReadU16(format) || format != kBodyFormat3 || !card.Read(reader) ||
        !reader.ReadU16(count) || count > reader.Remaining() / kMinVersion)
        return false;
    versions.assign(count, HistoryVersion{});
    for (HistoryVersion& version : versions) {
        uint16_t changes = 0;
        if (!version.closed.Read(reader) || !reader.ReadU8(version.flags) ||
            !reader.ReadU16(changes) || changes > reader.Remaining() / kMinChange)
            return false;
        version.changes.assign(changes, HistoryChange{});
        for (HistoryChange& change : version.changes)
            if (!ReadChange(reader, change))
                return false;
    }
    return reader.Remaining() == 0;
}

// Counts above 0xFFFF are refused, since they are stored as uint16.
bool CardHistory::Write(RecordWriter& writer) const {
    if (versions.size() > 0xFFFF || !writer.WriteU16(kBodyFormat3) || !card.Write(writer) ||
        !writer.WriteU16(static_cast<uint16_t>(versions.size())))
        return false;
    for (const HistoryVersion& version : versions) {
        if (version.changes.size() > 0xFFFF || !version.closed.Write(writer) ||
            !writer.WriteByte(version.flags) ||
            !writer.WriteU16(static_cast<uint16_t>(version.changes.size())))
            return false;
        for (const HistoryChange& change : version.changes)
            if (!WriteChange(writer, change))
                return false;
    }
    return true;
}

// A version without changes is dropped; a kept one becomes the newest, at index 0.
void CardHistory::Add(HistoryVersion version) {
    if (!version.changes.empty())
        versions.insert(versions.begin(), std::move(version));
}

// Counting from the newest, keeps the first cap versions that are not merge losers. Merge losers
// are never erased and do not count. Example: cap 2 over [a, L, b, c] keeps a, L and b and erases
// c.
void CardHistory::ApplyCap(size_t cap) {
    size_t kept = 0;
    std::erase_if(versions, [&](const HistoryVersion& version) {
        if (version.IsMergeLoser())
            return false;
        return ++kept > cap;
    });
}

// The note is compared as a whole, stamp included. Each earlier field becomes a removal with its
// index, or a change of the first kind that differs. Each new field becomes an addition holding
// its new state. These are sorted by field id, so the note (id 0) comes first. Card-level changes
// are appended after the sort and so come last. It returns nullopt when nothing differs.
std::optional<HistoryVersion> CloseVersion(const FiledCard& before, const FiledCard& after,
                                           Stamp closedAt) {
    const CardBody& was = before.body;
    const CardBody& now = after.body;
    HistoryVersion version;
    version.closed = closedAt;
    auto& changes = version.changes;

    const FieldState oldNote = NoteState(was);
    if (!(oldNote == NoteState(now)))
        changes.push_back(MakeChange(FieldState::kNoteId, ChangeKind::kValue, oldNote));

    for (size_t i = 0; i < was.fields.size(); ++i) {
        const FieldState& old = was.fields[i];
        const FieldState* later = FindField(now.fields, old.id);
        if (!later) {
            HistoryChange change = MakeChange(old.id, ChangeKind::kRemoved, old);
            change.position = static_cast<uint16_t>(std::min<size_t>(i, 0xFFFF));
            changes.push_back(change);
        } else if (!(old == *later)) {
            changes.push_back(MakeChange(old.id, HowChanged(old, *later), old));
        }
    }
    for (const FieldState& field : now.fields)
        if (!FindField(was.fields, field.id))
            changes.push_back(MakeChange(field.id, ChangeKind::kAdded, field));
    std::stable_sort(
        changes.begin(), changes.end(),
        [](const HistoryChange& a, const HistoryChange& b) { return a.fieldId < b.fieldId; });

    std::vector<uint16_t> order = KeptOrder(was.fields, now.fields);
    // Example: was [1,2,3] and now [3,1,4] give [1,3] and [3,1], so a position change is recorded
    // holding [1,3]. Adding field 4 alone would not record one, but a changed layout stamp alone
    // would.
    if (order != KeptOrder(now.fields, was.fields) || was.layoutStamp != now.layoutStamp) {
        HistoryChange change = CardChange(ChangeKind::kPosition, was.layoutStamp);
        change.order = std::move(order);
        changes.push_back(std::move(change));
    }
    // A changed stamp alone also records the icon change.
    if (was.icon != now.icon || was.iconStamp != now.iconStamp) {
        HistoryChange change = CardChange(ChangeKind::kIcon, was.iconStamp);
        change.icon = was.icon;
        changes.push_back(std::move(change));
    }
    if (before.folder != after.folder || was.folderStamp != now.folderStamp) {
        HistoryChange change = CardChange(ChangeKind::kFolder, was.folderStamp);
        change.folder = before.folder;
        changes.push_back(std::move(change));
    }
    if (changes.empty())
        return std::nullopt;
    return version;
}

std::optional<HistoryVersion> CloseVersion(const CardBody& before, const CardBody& after,
                                           Stamp closedAt) {
    // Both sides get the same empty folder, so only a changed folder stamp yields a folder change.
    return CloseVersion(FiledCard{before, {}}, FiledCard{after, {}}, closedAt);
}

// Index 0 is the newest version. Undoing versions 0 through index gives the card as it was before
// version index; for example, index 1 undoes two versions. Returns nullopt for an index out of
// range or any version that does not fit. The current card is only copied.
std::optional<FiledCard> RestoreVersion(const FiledCard& current, const CardHistory& history,
                                        size_t index) {
    if (index >= history.versions.size())
        return std::nullopt;
    FiledCard card = current;
    for (size_t i = 0; i <= index; ++i)
        if (!UndoVersion(history.versions[i], card))
            return std::nullopt;
    return card;
}

std::optional<FiledCard> RestoreAsNewest(const FiledCard& current, CardHistory& history,
                                         size_t index, Stamp now) {
    std::optional<FiledCard> restored = RestoreVersion(current, history, index);
    if (!restored)
        return std::nullopt;
    CardBody& body = restored->body;
    const CardBody& was = current.body;
    for (FieldState& field : body.fields) {
        const FieldState* old = FindField(was.fields, field.id);
        // A field whose content matches the current card keeps its stamp, so only real differences
        // look new to a merge.
        field.stamp = old && SameContent(*old, field) ? old->stamp : now;
    }
    body.note.stamp = body.note.value == was.note.value ? was.note.stamp : now;
    // A field the restore takes away is removed now, so that a merge does
    // not bring it back from a copy that still has it.
    for (const FieldState& field : was.fields)
        if (!FindField(body.fields, field.id))
            body.removed.push_back({field.id, now});
    // Reordering is judged on shared fields only, in the same way as CloseVersion.
    const bool reordered = KeptOrder(body.fields, was.fields) != KeptOrder(was.fields, body.fields);
    body.layoutStamp = reordered ? now : was.layoutStamp;
    body.iconStamp = body.icon != was.icon ? now : was.iconStamp;
    body.folderStamp = restored->folder != current.folder ? now : was.folderStamp;
    // The restore is recorded as the newest version, holding the state it replaced.
    if (std::optional<HistoryVersion> version = CloseVersion(current, *restored, now))
        history.Add(std::move(*version));
    return restored;
}
