// Reads back what `export --format json` writes. Strict: unknown members,
// wrong types and out-of-range numbers are refused, so that nothing in the
// file is skipped without notice.
#include <initializer_list>
#include <iterator>

#include "cli/CardBuilder.h"
#include "cli/CliError.h"
#include "cli/Importers.h"
#include "cli/Json.h"
#include "cli/JsonInput.h"
#include "cli/TerminalText.h"
#include "model/DateText.h"
#include "model/Field.h"
#include "otp/OtpauthLink.h"

namespace cli {

namespace {

using Type = JsonValue::Type;

// What a field name holds; longer values continue in further fields, names cannot.
constexpr size_t kMaxFieldName = 255;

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
            const char16_t c = v.text[i];
            const int d = c >= u'0' && c <= u'9'   ? c - u'0'
                          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                   : -1;
            if (d < 0)
                Fail(v, "a stamp is \"clock:replica\" in 16 and 8 hexadecimal digits");
            if (i < 16)
                stamp.clock = stamp.clock << 4 | static_cast<uint64_t>(d);
            else
                stamp.replica = stamp.replica << 4 | static_cast<uint32_t>(d);
        }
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
        Members(object, {"what", "input", "rule", "flags"});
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
        return a;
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
    if (rich)
        r.Members(root, {"format", "version", "lineage", "folders"});
    else
        r.Members(root, {"format", "version", "folders"});
    ImportPlan plan;
    if (rich)
        plan.lineage = r.Id(root, "lineage");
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
        if (rich && target.id.IsZero()) {
            target.id = r.Id(folder, "id");
            target.nameStamp = r.StampAt(folder, "nameStamp");
        }
        for (const JsonValue& card : r.Need(folder, "cards", Type::Array).items) {
            if (rich)
                r.Members(card, {"icon", "id", "iconStamp", "folderStamp", "layoutStamp",
                                 "noteStamp", "nextFieldId", "removedFields", "fields", "note"});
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
                PlannedField made{r.Kind(field), name.text,
                                  r.Need(field, "value", Type::String).text};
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
            FitCard(planned, noteFieldName);
            target.cards.push_back(std::move(planned));
        }
    }
    return plan;
}

}  // namespace cli
