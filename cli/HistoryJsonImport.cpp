// The history members of an export with history: each card's versions and
// what the safe must be able to store of them.
#include <algorithm>
#include <iterator>
#include <string>

#include "cli/ZaforaJsonReader.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "secure/Wipe.h"

namespace cli {

namespace {

// Whether value encodes as a record that the safe's reader takes (a seed
// link may come back in its canonical spelling).
template <typename Value>
bool Stores(const Value& value) {
    // Writes the value as a record and reads it back into a fresh Value. The result is true only
    // if both steps succeed.
    RecordWriter writer;
    bool reads = false;
    if (value.Write(writer)) {
        RecordReader reader(writer.Data(), writer.Length());
        Value back;
        reads = back.Read(reader);
        // Both buffers may hold field values, so they are wiped. The writer's buffer is wiped even
        // when Write failed.
        secure::Wipe(reader.Data(), writer.Length());
    }
    secure::Wipe(const_cast<uint8_t*>(writer.Data()), writer.Length());
    return reads;
}

}  // namespace

// The id is not in the JSON, which JsonState writes without one; it comes from the enclosing
// change's "field".
FieldState ZaforaJsonReader::State(const JsonValue& object, uint16_t id) const {
    Members(object, {"kind", "name", "value", "stamp", "attributes"});
    FieldState state;
    state.id = id;
    state.type = Kind(object);
    state.name = Need(object, "name", Type::String).text;
    state.value = Need(object, "value", Type::String).text;
    state.stamp = StampAt(object, "stamp");
    state.attributes = Attributes(Need(object, "attributes", Type::Object));
    return state;
}

// The "what" text is looked up by position in kWhat, and the kind is that index plus one, the
// order ChangeName uses. Example: "removed" is at index 5 and becomes kind 6. Each kind then reads
// exactly the members JsonChange writes for it.
HistoryChange ZaforaJsonReader::Change(const JsonValue& object) const {
    static const char16_t* const kWhat[] = {u"value",      u"name",  u"type",
                                            u"attributes", u"added", u"removed",
                                            u"position",   u"icon",  u"folder"};
    HistoryChange change;
    change.fieldId = Word(object, "field");
    const JsonValue& what = Need(object, "what", Type::String);
    size_t kind = 0;
    while (kind < std::size(kWhat) && what.text != kWhat[kind])
        ++kind;
    if (kind == std::size(kWhat))
        Fail(what, "an unknown change \"" + TerminalText(what.text) + "\"");
    change.what = static_cast<ChangeKind>(kind + 1);
    // Relies on the enum order: every kind from kPosition on is a change of the card itself.
    const bool onCard = change.what >= ChangeKind::kPosition;
    // Card changes must name kCardId (65535), and field changes must name any other id. Either
    // mismatch is refused.
    if (onCard != (change.fieldId == FieldState::kCardId))
        Fail(object, onCard ? "a change of the card itself has \"field\" 65535"
                            : "a change of a field names a field from 0 to 65534");
    switch (change.what) {
        case ChangeKind::kPosition:
            Members(object, {"field", "what", "stamp", "order"});
            change.earlier.stamp = StampAt(object, "stamp");
            for (const JsonValue& id : Need(object, "order", Type::Array).items) {
                // The double is cast to int and back to reject fractions: 2.5 becomes 2, which
                // differs, so it fails. The range check comes first, so the cast only sees values
                // from 1 to 65534.
                if (!id.Is(Type::Number) || id.number < 1 || id.number > 65534 ||
                    id.number != static_cast<double>(static_cast<int>(id.number)))
                    Fail(id, "a field id in \"order\" is a whole number from 1 to 65534");
                change.order.push_back(static_cast<uint16_t>(id.number));
            }
            break;
        case ChangeKind::kIcon:
            Members(object, {"field", "what", "stamp", "icon"});
            change.earlier.stamp = StampAt(object, "stamp");
            change.icon = Word(object, "icon");
            break;
        case ChangeKind::kFolder:
            Members(object, {"field", "what", "stamp", "folder"});
            change.earlier.stamp = StampAt(object, "stamp");
            change.folder = Id(object, "folder");
            break;
        case ChangeKind::kRemoved:
            Members(object, {"field", "what", "state", "index"});
            change.earlier = State(Need(object, "state", Type::Object), change.fieldId);
            change.position = Word(object, "index");
            break;
        default:
            Members(object, {"field", "what", "state"});
            change.earlier = State(Need(object, "state", Type::Object), change.fieldId);
    }
    return change;
}

// Versions are kept in the file's order. Each must have "closed", "flags" and at least one change.
CardHistory ZaforaJsonReader::History(const JsonValue& card, const Identity& identity) const {
    CardHistory history;
    history.card = identity;
    for (const JsonValue& version : Need(card, "history", Type::Array).items) {
        Members(version, {"closed", "flags", "changes"});
        HistoryVersion made;
        made.closed = StampAt(version, "closed");
        const uint16_t flags = Word(version, "flags");
        // Word allows up to 65535, but a version stores its flags in a byte. For example, 300
        // passes Word and is refused here.
        if (flags > 255)
            Fail(*version.Find("flags"), "\"flags\" must be from 0 to 255");
        made.flags = static_cast<uint8_t>(flags);
        for (const JsonValue& change : Need(version, "changes", Type::Array).items)
            made.changes.push_back(Change(change));
        if (made.changes.empty())
            Fail(version, "a version without changes");
        history.versions.push_back(std::move(made));
    }
    return history;
}

// Field ids are never reused: every id a card ever had is below its next
// field id.
void CheckStorable(const ZaforaJsonReader& r, const JsonValue& at, const CardBody& body,
                   const CardHistory& history) {
    // The body must survive a write and read-back before its history is checked against it.
    if (!Stores(body))
        r.Fail(at,
               "the card cannot be stored (a field id of 0, 65535 or given twice, or a value its "
               "kind cannot hold)");
    for (const HistoryVersion& version : history.versions)
        for (const HistoryChange& change : version.changes) {
            // Card-level changes count as 0, so only their order list can exceed the limit.
            // Example: with nextFieldId 5, a change naming field 5 fails.
            uint16_t highest = change.fieldId == FieldState::kCardId ? 0 : change.fieldId;
            for (uint16_t id : change.order)
                highest = std::max(highest, id);
            if (highest >= body.nextFieldId)
                r.Fail(at, "its history names field " + std::to_string(highest) +
                               ", which the card never had (its next field id is " +
                               std::to_string(body.nextFieldId) + ")");
        }
    // Only a non-empty history is round-tripped; an empty one needs no check.
    if (!history.versions.empty() && !Stores(history))
        r.Fail(at,
               "its history cannot be stored (too many versions or changes, a note change "
               "other than its value, or a value its kind cannot hold)");
}

}  // namespace cli
