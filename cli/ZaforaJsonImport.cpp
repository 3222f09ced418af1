// Reads back what `export --format json` writes. Strict: unknown members,
// wrong types and out-of-range numbers are refused, so that nothing in the
// file is skipped without notice.
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <set>

#include "cli/CardBuilder.h"
#include "cli/CliError.h"
#include "cli/Importers.h"
#include "cli/Json.h"
#include "cli/JsonInput.h"
#include "cli/TerminalText.h"
#include "model/DateText.h"
#include "model/Field.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "otp/OtpauthLink.h"
#include "secure/Wipe.h"

namespace cli {

namespace {

using Type = JsonValue::Type;

// What a field name holds; longer values continue in further fields, names cannot.
constexpr size_t kMaxFieldName = 255;
int HexDigit(char16_t c) {
    return c >= u'0' && c <= u'9'   ? c - u'0'
           : c >= u'a' && c <= u'f' ? c - u'a' + 10
           : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                    : -1;
}

// 9999-12-31 23:59:59.999 UTC in milliseconds since 1970.
constexpr uint64_t kLastMillis = 253402300799999ull;

class Reader : public JsonInput {
public:
    using JsonInput::JsonInput;

    void Members(const JsonValue& object, std::initializer_list<const char*> known) const {
        if (!object.Is(Type::Object))
            Fail(object, "expected an object");
        for (const auto& [key, value] : object.members) {
            bool found = false;
            for (const char* k : known)
                found = found || key == k;
            if (!found)
                Fail(value, "an unknown member \"" + TerminalText(key) + "\"");
        }
    }

    uint16_t Word(const JsonValue& object, const char* key) const {
        const JsonValue& v = Need(object, key, Type::Number);
        if (v.number < 0 || v.number > 65535 ||
            v.number != static_cast<double>(static_cast<int>(v.number)))
            Fail(v, std::string("\"") + key + "\" must be a whole number from 0 to 65535");
        return static_cast<uint16_t>(v.number);
    }

    uint16_t Kind(const JsonValue& field) const {
        const JsonValue* v = field.Find("kind");
        if (v && v->Is(Type::String)) {
            const std::u16string& k = v->text;
            if (k == u"text")
                return kFieldText;
            if (k == u"number")
                return kFieldNumber;
            if (k == u"phone")
                return kFieldPhone;
            if (k == u"date")
                return kFieldDate;
            if (k == u"secret")
                return kFieldSecret;
            if (k == u"otp")
                return kFieldOtpSeed;
            Fail(*v, "an unknown field kind (text, number, phone, date, secret, otp or a number)");
        }
        return Word(field, "kind");
    }

    // Version 2: identities as 32 hex digits, stamps as "clock:replica" in
    // 16 and 8 hex digits.
    Identity Id(const JsonValue& object, const char* key) const {
        const JsonValue& v = Need(object, key, Type::String);
        Identity id;
        const std::string text(v.text.begin(), v.text.end());
        if (v.text.size() != 32 || !Identity::FromHex(text, id))
            Fail(v, std::string("\"") + key + "\" must be 32 hexadecimal digits");
        return id;
    }

    Stamp StampOf(const JsonValue& v) const {
        if (!v.Is(Type::String) || v.text.size() != 25 || v.text[16] != u':')
            Fail(v, "a stamp is \"clock:replica\" in 16 and 8 hexadecimal digits");
        Stamp stamp;
        for (size_t i = 0; i < 25; ++i) {
            if (i == 16)
                continue;
            const int d = HexDigit(v.text[i]);
            if (d < 0)
                Fail(v, "a stamp is \"clock:replica\" in 16 and 8 hexadecimal digits");
            if (i < 16)
                stamp.clock = stamp.clock << 4 | static_cast<uint64_t>(d);
            else
                stamp.replica = stamp.replica << 4 | static_cast<uint32_t>(d);
        }
        // A clock past the year 9999 is no time of a device: taken in, it
        // would leave the safe's clock nowhere to go.
        if ((stamp.clock >> 16) > kLastMillis)
            Fail(v, "a stamp whose clock lies after the year 9999");
        return stamp;
    }
    Stamp StampAt(const JsonValue& object, const char* key) const {
        const JsonValue* v = object.Find(key);
        if (!v)
            Fail(object, std::string("the member \"") + key + "\" is missing");
        return StampOf(*v);
    }

    bool Flag(const JsonValue& object, const char* key) const {
        return Need(object, key, Type::Bool).boolean;
    }

    FieldAttributes Attributes(const JsonValue& object) const {
        static const char16_t* const kWhat[] = {u"other",         u"password",    u"pin",
                                                u"security-code", u"expiry-date", u"user-name",
                                                u"web-address"};
        Members(object, {"what", "input", "rule", "flags", "unknown"});
        FieldAttributes a;
        const JsonValue* what = object.Find("what");
        bool known = false;
        if (what && what->Is(Type::String)) {
            for (size_t i = 0; i < std::size(kWhat); ++i)
                if (what->text == kWhat[i]) {
                    a.what = static_cast<ValueKind>(i);
                    known = true;
                }
            if (!known)
                Fail(*what, "an unknown \"what\"");
        } else {
            const uint16_t number = Word(object, "what");
            if (number > 255)
                Fail(*what, "\"what\" must be from 0 to 255");
            a.what = static_cast<ValueKind>(number);
        }
        const std::u16string& input = Need(object, "input", Type::String).text;
        if (input != u"text" && input != u"digits")
            Fail(*object.Find("input"), "\"input\" is text or digits");
        a.input = input == u"digits" ? InputMode::kDigits : InputMode::kText;
        const uint16_t flags = Word(object, "flags");
        if (flags > 255)
            Fail(*object.Find("flags"), "\"flags\" must be from 0 to 255");
        a.flags = static_cast<uint8_t>(flags);
        if (const JsonValue* rule = object.Find("rule")) {
            Members(*rule, {"mode", "length", "lower", "upper", "digits", "symbols", "noLookAlikes",
                            "capitals", "separator", "symbolSet"});
            generator::Rule r;
            const std::u16string& mode = Need(*rule, "mode", Type::String).text;
            const uint16_t length = Word(*rule, "length");
            if (length > 255)
                Fail(*rule->Find("length"), "\"length\" must be from 0 to 255");
            if (mode == u"characters") {
                r.mode = generator::Mode::kCharacters;
                r.length = length;
            } else if (mode == u"passphrase") {
                r.mode = generator::Mode::kPassphrase;
                r.words = length;
            } else if (mode == u"pin") {
                r.mode = generator::Mode::kPin;
                r.pinLength = length;
            } else {
                Fail(*rule->Find("mode"), "\"mode\" is characters, passphrase or pin");
            }
            r.lower = Flag(*rule, "lower");
            r.upper = Flag(*rule, "upper");
            r.digits = Flag(*rule, "digits");
            r.symbols = Flag(*rule, "symbols");
            r.noLookAlikes = Flag(*rule, "noLookAlikes");
            r.capitals = Flag(*rule, "capitals");
            r.separator = Need(*rule, "separator", Type::String).text;
            r.symbolSet = Need(*rule, "symbolSet", Type::String).text;
            if (r.separator.size() > 255)
                Fail(*rule->Find("separator"), "a separator longer than 255 characters");
            a.rule = std::move(r);
        }
        if (const JsonValue* unknown = object.Find("unknown"))
            a.unknown = UnknownAttributes(*unknown);
        return a;
    }

    // Attributes of tags the program does not know, kept as read: the tag
    // and its bytes in hexadecimal digits.
    std::vector<FieldAttributes::Raw> UnknownAttributes(const JsonValue& list) const {
        if (!list.Is(Type::Array))
            Fail(list, "\"unknown\" is a list");
        std::vector<FieldAttributes::Raw> raws;
        for (const JsonValue& entry : list.items) {
            Members(entry, {"tag", "bytes"});
            const uint16_t tag = Word(entry, "tag");
            if (tag < 5 || tag > 255)
                Fail(entry, "an unknown attribute's \"tag\" is from 5 to 255");
            const JsonValue& hex = Need(entry, "bytes", Type::String);
            if (hex.text.size() % 2 != 0 || hex.text.size() > 2 * 0xFFFF)
                Fail(hex, "\"bytes\" is an even number of hexadecimal digits");
            FieldAttributes::Raw raw{static_cast<uint8_t>(tag), {}};
            for (size_t i = 0; i < hex.text.size(); i += 2) {
                const int high = HexDigit(hex.text[i]), low = HexDigit(hex.text[i + 1]);
                if (high < 0 || low < 0)
                    Fail(hex, "\"bytes\" is an even number of hexadecimal digits");
                raw.bytes.push_back(static_cast<uint8_t>(high << 4 | low));
            }
            raws.push_back(std::move(raw));
        }
        return raws;
    }

    // A field's whole state in history: a field object without its id.
    FieldState State(const JsonValue& object, uint16_t id) const {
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

    HistoryChange Change(const JsonValue& object) const {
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
        const bool onCard = change.what >= ChangeKind::kPosition;
        if (onCard != (change.fieldId == FieldState::kCardId))
            Fail(object, onCard ? "a change of the card itself has \"field\" 65535"
                                : "a change of a field names a field from 0 to 65534");
        switch (change.what) {
            case ChangeKind::kPosition:
                Members(object, {"field", "what", "stamp", "order"});
                change.earlier.stamp = StampAt(object, "stamp");
                for (const JsonValue& id : Need(object, "order", Type::Array).items) {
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

    CardHistory History(const JsonValue& card, const Identity& identity) const {
        CardHistory history;
        history.card = identity;
        for (const JsonValue& version : Need(card, "history", Type::Array).items) {
            Members(version, {"closed", "flags", "changes"});
            HistoryVersion made;
            made.closed = StampAt(version, "closed");
            const uint16_t flags = Word(version, "flags");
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
};

// An export of a safe of the earlier format (version 1) holds dates as the
// device's locale wrote them and one-time code links as text (that format
// had no seed fields). The current format keeps a date as yyyy-mm-dd (a
// value that is no date becomes text) and a link as a seed; a bare base32
// text becomes one only in a field named TOTP, as the importers name it (any
// other word of capitals could be one). A version 2 export is kept as it is.
void FromEarlierFormat(PlannedField& field) {
    if (field.kind == kFieldDate && !field.value.empty()) {
        if (const auto canonical = datetext::CanonicalFromLocaleText(field.value))
            field.value = *canonical;
        else
            field.kind = kFieldText;
    }
    if (field.kind == kFieldText && (otp::LooksLikeLink(field.value) || field.name == u"TOTP"))
        field.kind = SeedColumnKind(field.value);
}

// Whether value encodes as a record that the safe's reader takes (a seed
// link may come back in its canonical spelling).
template <typename Value>
bool Stores(const Value& value) {
    RecordWriter writer;
    bool reads = false;
    if (value.Write(writer)) {
        RecordReader reader(writer.Data(), writer.Length());
        Value back;
        reads = back.Read(reader);
        secure::Wipe(reader.Data(), writer.Length());
    }
    secure::Wipe(const_cast<uint8_t*>(writer.Data()), writer.Length());
    return reads;
}

// A card and its history as the safe would store them: refused here, before
// the safe is opened, when a record could not hold them or a change names
// a field the card never had (field ids are never reused: every id it ever
// had is below its next field id).
void CheckStorable(const Reader& r, const JsonValue& at, const CardBody& body,
                   const CardHistory& history) {
    if (!Stores(body))
        r.Fail(at,
               "the card cannot be stored (a field id of 0, 65535 or given twice, or a value its "
               "kind cannot hold)");
    for (const HistoryVersion& version : history.versions)
        for (const HistoryChange& change : version.changes) {
            uint16_t highest = change.fieldId == FieldState::kCardId ? 0 : change.fieldId;
            for (uint16_t id : change.order)
                highest = std::max(highest, id);
            if (highest >= body.nextFieldId)
                r.Fail(at, "its history names field " + std::to_string(highest) +
                               ", which the card never had (its next field id is " +
                               std::to_string(body.nextFieldId) + ")");
        }
    if (!history.versions.empty() && !Stores(history))
        r.Fail(at,
               "its history cannot be stored (too many versions or changes, a note change "
               "other than its value, or a value its kind cannot hold)");
}

// A card as a version 2 file holds it. deleted: an entry of "deletedCards",
// whose folder and deletion the caller reads.
PlannedCard ReadCard(const Reader& r, const JsonValue& card, bool rich, bool withHistory,
                     bool deleted) {
    if (deleted)
        r.Members(card, {"icon", "id", "iconStamp", "folderStamp", "layoutStamp", "noteStamp",
                         "nextFieldId", "removedFields", "fields", "note", "folder", "deleted",
                         "deletedFrom", "history"});
    else if (withHistory)
        r.Members(card, {"icon", "id", "iconStamp", "folderStamp", "layoutStamp", "noteStamp",
                         "nextFieldId", "removedFields", "fields", "note", "history"});
    else if (rich)
        r.Members(card, {"icon", "id", "iconStamp", "folderStamp", "layoutStamp", "noteStamp",
                         "nextFieldId", "removedFields", "fields", "note"});
    else
        r.Members(card, {"icon", "fields", "note"});
    PlannedCard planned;
    planned.line = card.line;
    planned.icon = r.Word(card, "icon");
    if (rich) {
        planned.id = r.Id(card, "id");
        planned.iconStamp = r.StampAt(card, "iconStamp");
        planned.folderStamp = r.StampAt(card, "folderStamp");
        planned.layoutStamp = r.StampAt(card, "layoutStamp");
        planned.noteStamp = r.StampAt(card, "noteStamp");
        planned.nextFieldId = r.Word(card, "nextFieldId");
        for (const JsonValue& removed : r.Need(card, "removedFields", Type::Array).items) {
            r.Members(removed, {"id", "stamp"});
            planned.removed.push_back(
                RemovedField{r.Word(removed, "id"), r.StampAt(removed, "stamp")});
        }
    }
    for (const JsonValue& field : r.Need(card, "fields", Type::Array).items) {
        if (rich)
            r.Members(field, {"kind", "name", "value", "id", "stamp", "attributes"});
        else
            r.Members(field, {"kind", "name", "value"});
        const JsonValue& name = r.Need(field, "name", Type::String);
        if (name.text.size() > kMaxFieldName)
            r.Fail(name, "a field name longer than 255 characters");
        PlannedField made{r.Kind(field), name.text, r.Need(field, "value", Type::String).text};
        if (rich) {
            made.id = r.Word(field, "id");
            made.stamp = r.StampAt(field, "stamp");
            made.attributes = r.Attributes(r.Need(field, "attributes", Type::Object));
        }
        if (!rich)
            FromEarlierFormat(made);
        planned.fields.push_back(std::move(made));
    }
    planned.note = r.Need(card, "note", Type::String).text;
    if (!rich)
        return planned;
    CardBody& body = planned.body;
    body.identity = planned.id;
    body.icon = planned.icon;
    body.iconStamp = planned.iconStamp;
    body.folderStamp = planned.folderStamp;
    body.layoutStamp = planned.layoutStamp;
    body.nextFieldId = planned.nextFieldId;
    for (const PlannedField& f : planned.fields)
        body.fields.push_back(FieldState{f.id, f.stamp, f.kind, f.attributes, f.name, f.value});
    body.note =
        FieldState{FieldState::kNoteId, planned.noteStamp, kFieldText, {}, {}, planned.note};
    body.removed = planned.removed;
    if (deleted)
        body.deleted = Deletion{r.StampAt(card, "deleted"), r.Id(card, "deletedFrom")};
    // A plain file's card is checked as it is written: a merge that cannot
    // store it writes nothing, and as a new card it gets new field ids.
    if (withHistory || deleted) {
        planned.history = r.History(card, body.identity);
        CheckStorable(r, card, body, planned.history);
    }
    return planned;
}

// The members an export with history adds at the top; all or none.
constexpr const char* kHistoryMembers[] = {"deletedFolders", "deletedCards",        "deletions",
                                           "folderAliases",  "changedOnTwoDevices", "doNotWarn"};

void ReadRemoved(const Reader& r, const JsonValue& root, ImportPlan& plan,
                 const std::set<Identity>& liveFolders) {
    std::set<Identity> folders = liveFolders;
    for (const JsonValue& folder : r.Need(root, "deletedFolders", Type::Array).items) {
        r.Members(folder, {"name", "icon", "id", "nameStamp", "deleted"});
        FolderBody body;
        body.name = r.Need(folder, "name", Type::String).text;
        if (body.name.empty() || body.name.size() > kMaxFieldName ||
            body.name.find(u'\0') != std::u16string::npos)
            r.Fail(folder, "a deleted folder's name must be 1 to 255 characters, without NUL");
        body.icon = r.Word(folder, "icon");
        body.identity = r.Id(folder, "id");
        body.nameStamp = r.StampAt(folder, "nameStamp");
        body.deleted = Deletion{r.StampAt(folder, "deleted"), {}};
        if (!folders.insert(body.identity).second)
            r.Fail(folder, "a folder id given twice");
        plan.deletedFolders.push_back(std::move(body));
    }
    for (const JsonValue& card : r.Need(root, "deletedCards", Type::Array).items) {
        PlannedCard read = ReadCard(r, card, true, true, true);
        PlannedDeletedCard deleted{FiledCard{std::move(read.body), r.Id(card, "folder")},
                                   std::move(read.history), card.line};
        if (!folders.count(deleted.card.folder))
            r.Fail(card, "a deleted card filed in a folder the file does not hold");
        plan.deletedCards.push_back(std::move(deleted));
    }
    for (const JsonValue& entry : r.Need(root, "deletions", Type::Array).items) {
        r.Members(entry, {"id", "kind", "stamp"});
        DeletedObject object{r.Id(entry, "id"), 0, r.StampAt(entry, "stamp")};
        const JsonValue* kind = entry.Find("kind");
        if (kind && kind->Is(Type::String)) {
            if (kind->text != u"card" && kind->text != u"folder" && kind->text != u"template")
                r.Fail(*kind, "\"kind\" is card, folder, template or a number from 0 to 255");
            object.kind = kind->text == u"card" ? 0 : kind->text == u"folder" ? 1 : 2;
        } else {
            const uint16_t number = r.Word(entry, "kind");
            if (number > 255)
                r.Fail(*kind, "\"kind\" is card, folder, template or a number from 0 to 255");
            object.kind = static_cast<uint8_t>(number);
        }
        plan.deletions.Add(object);
    }
    for (const JsonValue& alias : r.Need(root, "folderAliases", Type::Array).items) {
        r.Members(alias, {"alias", "survivor"});
        plan.deletions.AddAlias(r.Id(alias, "alias"), r.Id(alias, "survivor"));
    }
    for (const JsonValue& card : r.Need(root, "changedOnTwoDevices", Type::Array).items) {
        if (!card.Is(Type::String))
            r.Fail(card, "a card id is 32 hexadecimal digits");
        Identity id;
        if (card.text.size() != 32 ||
            !Identity::FromHex(std::string(card.text.begin(), card.text.end()), id))
            r.Fail(card, "a card id is 32 hexadecimal digits");
        plan.changedOnTwoDevices.push_back(id);
    }
    for (const JsonValue& entry : r.Need(root, "doNotWarn", Type::Array).items) {
        r.Members(entry, {"card", "flags"});
        plan.doNotWarn.push_back(NoWarning{r.Id(entry, "card"), r.Word(entry, "flags")});
    }
}

}  // namespace

ImportPlan ReadZaforaJson(const ImportSource& source, const std::u16string& noteFieldName) {
    const JsonValue root = ParseJson(source.text, source.file);
    const Reader r(source.file);
    if (r.Need(root, "format", Type::String).text != u"zafora")
        r.Fail(root, "not an export of zafora-cli (\"format\" must be \"zafora\")");
    const uint16_t version = r.Word(root, "version");
    if (version != 1 && version != 2)
        r.Fail(*root.Find("version"), "an export of a later version");
    const bool rich = version == 2;
    ImportPlan plan;
    plan.withHistory = rich && root.Find("deletions");
    plan.oneFolder = !source.folder.empty();
    if (plan.withHistory)
        r.Members(root,
                  {"format", "version", "lineage", "folders", "deletedFolders", "deletedCards",
                   "deletions", "folderAliases", "changedOnTwoDevices", "doNotWarn"});
    else if (rich)
        r.Members(root, {"format", "version", "lineage", "folders"});
    else
        r.Members(root, {"format", "version", "folders"});
    if (plan.withHistory)
        for (const char* member : kHistoryMembers)
            r.Need(root, member, Type::Array);
    if (rich)
        plan.lineage = r.Id(root, "lineage");
    std::set<Identity> folderIds, cardIds;
    for (const JsonValue& folder : r.Need(root, "folders", Type::Array).items) {
        if (rich)
            r.Members(folder, {"name", "icon", "id", "nameStamp", "cards"});
        else
            r.Members(folder, {"name", "icon", "cards"});
        const std::u16string name =
            source.folder.empty()
                ? FolderName(r.Need(folder, "name", Type::String).text, u"Imported", plan.warnings)
                : source.folder;
        PlannedFolder& target = plan.FolderNamed(name);
        target.icon = r.Word(folder, "icon");
        if (rich) {
            const Identity id = r.Id(folder, "id");
            if (!folderIds.insert(id).second)
                r.Fail(folder, "a folder id given twice");
            if (target.id.IsZero()) {
                target.id = id;
                target.nameStamp = r.StampAt(folder, "nameStamp");
            }
        }
        for (const JsonValue& card : r.Need(folder, "cards", Type::Array).items) {
            PlannedCard planned = ReadCard(r, card, rich, plan.withHistory, false);
            if (rich && !cardIds.insert(planned.id).second)
                r.Fail(card, "a card id given twice");
            FitCard(planned, noteFieldName);
            target.cards.push_back(std::move(planned));
        }
    }
    if (plan.withHistory) {
        ReadRemoved(r, root, plan, folderIds);
        for (const PlannedDeletedCard& card : plan.deletedCards)
            if (!cardIds.insert(card.card.body.identity).second)
                throw BadInput(source.file, card.line, "a card id given twice");
    }
    return plan;
}

}  // namespace cli
