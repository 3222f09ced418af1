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
#include "cli/TerminalText.h"
#include "cli/ZaforaJsonReader.h"
#include "model/DateText.h"
#include "model/Field.h"
#include "otp/OtpauthLink.h"

namespace cli {

namespace {

using Type = JsonValue::Type;

// What a field name holds; longer values continue in further fields, names cannot.
constexpr size_t kMaxFieldName = 255;

using Reader = ZaforaJsonReader;

// An export of a safe of the earlier format (version 1) holds dates as the
// device's locale wrote them and one-time code links as text (that format
// had no seed fields). The current format keeps a date as yyyy-mm-dd (a
// value that is no date becomes text) and a link as a seed; a bare base32
// text becomes one only in a field named TOTP, as the importers name it (any
// other word of capitals could be one). A version 2 export is kept as it is.
void FromEarlierFormat(PlannedField& field) {
    // An empty date stays a date. A date the locale reader cannot turn into canonical form is
    // demoted to text, which the next test may then turn into a seed.
    if (field.kind == kFieldDate && !field.value.empty()) {
        if (const auto canonical = datetext::CanonicalFromLocaleText(field.value))
            field.value = *canonical;
        else
            field.kind = kFieldText;
    }
    // This runs after the date step, so a demoted date that holds a link is converted too. The
    // name test is an exact, case-sensitive match on u"TOTP", and the new kind is whatever
    // SeedColumnKind gives for the value.
    if (field.kind == kFieldText && (otp::LooksLikeLink(field.value) || field.name == u"TOTP"))
        field.kind = SeedColumnKind(field.value);
}

// A card as a version 2 file holds it. deleted: an entry of "deletedCards",
// whose folder and deletion the caller reads.
PlannedCard ReadCard(const Reader& r, const JsonValue& card, bool rich, bool withHistory,
                     bool deleted) {
    // Each of the four layouts lists every member it accepts. Members refuses only unknown
    // members, so required ones are enforced later by Need, Word, Id and StampAt. A deleted card
    // is also rich and withHistory, so it is tested first, and only it may carry "folder",
    // "deleted" and "deletedFrom".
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
    // The line is kept for later refusals that have no JsonValue at hand, such as the duplicate
    // card check at the end of ReadZaforaJson.
    planned.line = card.line;
    planned.icon = r.Word(card, "icon");
    // Version 1 cards carry none of these members, so their id, stamps and removed list stay
    // default.
    if (rich) {
        planned.id = r.Id(card, "id");
        planned.iconStamp = r.StampAt(card, "iconStamp");
        planned.folderStamp = r.StampAt(card, "folderStamp");
        planned.layoutStamp = r.StampAt(card, "layoutStamp");
        planned.noteStamp = r.StampAt(card, "noteStamp");
        planned.nextFieldId = r.Word(card, "nextFieldId");
        // Both "id" and "stamp" are required in each entry, through Word and StampAt.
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
        // The size counts UTF-16 code units. A value has no such cap here, only a name.
        if (name.text.size() > kMaxFieldName)
            r.Fail(name, "a field name longer than 255 characters");
        // The kind is read before the value, so an unknown kind is reported before a value of the
        // wrong type.
        PlannedField made{r.Kind(field), name.text, r.Need(field, "value", Type::String).text};
        if (rich) {
            made.id = r.Word(field, "id");
            made.stamp = r.StampAt(field, "stamp");
            made.attributes = r.Attributes(r.Need(field, "attributes", Type::Object));
        }
        // Only version 1 fields are converted; version 2 values are taken as written.
        if (!rich)
            FromEarlierFormat(made);
        planned.fields.push_back(std::move(made));
    }
    planned.note = r.Need(card, "note", Type::String).text;
    // A version 1 card returns with an empty body and no history or storability check.
    if (!rich)
        return planned;
    // The body repeats the planned card in its stored form, with the fields becoming FieldStates
    // in file order.
    CardBody& body = planned.body;
    body.identity = planned.id;
    body.icon = planned.icon;
    body.iconStamp = planned.iconStamp;
    body.folderStamp = planned.folderStamp;
    body.layoutStamp = planned.layoutStamp;
    body.nextFieldId = planned.nextFieldId;
    for (const PlannedField& f : planned.fields)
        body.fields.push_back(FieldState{f.id, f.stamp, f.kind, f.attributes, f.name, f.value});
    // The note is stored as a text field with the reserved kNoteId, no attributes and no name,
    // stamped with noteStamp.
    body.note =
        FieldState{FieldState::kNoteId, planned.noteStamp, kFieldText, {}, {}, planned.note};
    body.removed = planned.removed;
    // "deletedFrom" is read with Id, so it must be 32 hexadecimal digits.
    if (deleted)
        body.deleted = Deletion{r.StampAt(card, "deleted"), r.Id(card, "deletedFrom")};
    // A plain file's card is checked as it is written: a merge that cannot
    // store it writes nothing, and as a new card it gets new field ids.
    if (withHistory || deleted) {
        // The history is read against the body's identity, and then body and history are checked
        // together; a refusal names this card's line.
        planned.history = r.History(card, body.identity);
        CheckStorable(r, card, body, planned.history);
    }
    return planned;
}

// The members an export with history adds at the top; all or none.
constexpr const char* kHistoryMembers[] = {"deletedFolders", "deletedCards",        "deletions",
                                           "folderAliases",  "changedOnTwoDevices", "doNotWarn"};

// Reads the six history lists. It is called after the live folders are read, so every entry can be
// checked against their ids.
void ReadRemoved(const Reader& r, const JsonValue& root, ImportPlan& plan,
                 const std::set<Identity>& liveFolders) {
    // Deleted folder ids are added to the live ones. So a deleted folder may reuse neither a live
    // id nor another deleted one, and a deleted card may be filed in either kind of folder.
    std::set<Identity> folders = liveFolders;
    for (const JsonValue& folder : r.Need(root, "deletedFolders", Type::Array).items) {
        r.Members(folder, {"name", "icon", "id", "nameStamp", "deleted"});
        FolderBody body;
        body.name = r.Need(folder, "name", Type::String).text;
        // A deleted folder's name is checked here rather than passed to FolderName: it is refused
        // when empty, longer than 255 UTF-16 units or holding a NUL.
        if (body.name.empty() || body.name.size() > kMaxFieldName ||
            body.name.find(u'\0') != std::u16string::npos)
            r.Fail(folder, "a deleted folder's name must be 1 to 255 characters, without NUL");
        body.icon = r.Word(folder, "icon");
        body.identity = r.Id(folder, "id");
        body.nameStamp = r.StampAt(folder, "nameStamp");
        // A folder's Deletion leaves its second part empty, where a deleted card's holds
        // "deletedFrom".
        body.deleted = Deletion{r.StampAt(folder, "deleted"), {}};
        if (!folders.insert(body.identity).second)
            r.Fail(folder, "a folder id given twice");
        plan.deletedFolders.push_back(std::move(body));
    }
    // Deleted cards come after deleted folders, so the folder check below sees those too.
    for (const JsonValue& card : r.Need(root, "deletedCards", Type::Array).items) {
        // With rich, withHistory and deleted all true, the full member set, the history and the
        // storability check all apply.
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
        // "kind" may be a name or a number. A missing one falls through to Word, which refuses it.
        const JsonValue* kind = entry.Find("kind");
        if (kind && kind->Is(Type::String)) {
            if (kind->text != u"card" && kind->text != u"folder" && kind->text != u"template")
                r.Fail(*kind, "\"kind\" is card, folder, template or a number from 0 to 255");
            // card maps to 0, folder to 1 and template to 2.
            object.kind = kind->text == u"card" ? 0 : kind->text == u"folder" ? 1 : 2;
        } else {
            const uint16_t number = r.Word(entry, "kind");
            // Word already caps the number at 65535; this narrows it to a byte, so 300 is refused
            // and 200 is kept.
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
        // Entries are bare strings, not objects. The size test holds FromHex to exactly 32 digits.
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

// Parses the whole text, checks the header and picks one of three layouts from the version and
// "deletions". It then reads folders with their cards and, for an export with history, the removed
// lists. A refusal at the first problem names its line.
ImportPlan ReadZaforaJson(const ImportSource& source, const std::u16string& noteFieldName) {
    const JsonValue root = ParseJson(source.text, source.file);
    const Reader r(source.file);
    if (r.Need(root, "format", Type::String).text != u"zafora")
        r.Fail(root, "not an export of zafora-cli (\"format\" must be \"zafora\")");
    // A missing or non-numeric version fails in Word, so the Find below always finds it.
    const uint16_t version = r.Word(root, "version");
    if (version != 1 && version != 2)
        r.Fail(*root.Find("version"), "an export of a later version");
    const bool rich = version == 2;
    ImportPlan plan;
    // A version 2 file counts as having history as soon as it holds "deletions". A version 1 file
    // holding history members is refused by Members as holding unknown members.
    plan.withHistory = rich && root.Find("deletions");
    // When the caller names a folder, every folder of the file goes into that one folder.
    plan.oneFolder = !source.folder.empty();
    if (plan.withHistory)
        r.Members(root,
                  {"format", "version", "lineage", "folders", "deletedFolders", "deletedCards",
                   "deletions", "folderAliases", "changedOnTwoDevices", "doNotWarn"});
    else if (rich)
        r.Members(root, {"format", "version", "lineage", "folders"});
    else
        r.Members(root, {"format", "version", "folders"});
    // Need is used here only for its checks: all six lists must be present as arrays, so a partial
    // set is refused before anything is read.
    if (plan.withHistory)
        for (const char* member : kHistoryMembers)
            r.Need(root, member, Type::Array);
    if (rich)
        plan.lineage = r.Id(root, "lineage");
    // Ids already seen. Duplicates are refused across the whole file, even when several folders
    // merge into one target.
    std::set<Identity> folderIds, cardIds;
    for (const JsonValue& folder : r.Need(root, "folders", Type::Array).items) {
        if (rich)
            r.Members(folder, {"name", "icon", "id", "nameStamp", "cards"});
        else
            r.Members(folder, {"name", "icon", "cards"});
        // FolderName is given the file's name, u"Imported" and the plan's warnings, and is
        // bypassed entirely when the caller named a folder.
        const std::u16string name =
            source.folder.empty()
                ? FolderName(r.Need(folder, "name", Type::String).text, u"Imported", plan.warnings)
                : source.folder;
        // Folders that get the same name share one PlannedFolder. Each of them overwrites the
        // icon, while the id and nameStamp come from the first one.
        PlannedFolder& target = plan.FolderNamed(name);
        target.icon = r.Word(folder, "icon");
        if (rich) {
            const Identity id = r.Id(folder, "id");
            if (!folderIds.insert(id).second)
                r.Fail(folder, "a folder id given twice");
            // A zero id marks a target no folder has filled yet, so later folders merged into it
            // keep the first folder's id and stamp.
            if (target.id.IsZero()) {
                target.id = id;
                target.nameStamp = r.StampAt(folder, "nameStamp");
            }
        }
        for (const JsonValue& card : r.Need(folder, "cards", Type::Array).items) {
            PlannedCard planned = ReadCard(r, card, rich, plan.withHistory, false);
            // Only version 2 cards carry ids, so version 1 cards are never compared.
            if (rich && !cardIds.insert(planned.id).second)
                r.Fail(card, "a card id given twice");
            // FitCard runs only after the duplicate check, and is given the caller's note field
            // name.
            FitCard(planned, noteFieldName);
            target.cards.push_back(std::move(planned));
        }
    }
    // Reads the removed lists against the live folder ids. It then refuses a deleted card whose id
    // is already used by a live card or by an earlier deleted card.
    if (plan.withHistory) {
        ReadRemoved(r, root, plan, folderIds);
        for (const PlannedDeletedCard& card : plan.deletedCards)
            if (!cardIds.insert(card.card.body.identity).second)
                throw BadInput(source.file, card.line, "a card id given twice");
    }
    return plan;
}

}  // namespace cli
