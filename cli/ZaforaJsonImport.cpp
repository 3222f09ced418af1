// Reads back what `export --format json` writes. Strict: unknown members,
// wrong types and out-of-range numbers are refused, so that nothing in the
// file is skipped without notice.
#include <initializer_list>

#include "cli/CardBuilder.h"
#include "cli/CliError.h"
#include "cli/Importers.h"
#include "cli/Json.h"
#include "cli/JsonInput.h"
#include "cli/TerminalText.h"
#include "model/Field.h"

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
};

}  // namespace

ImportPlan ReadZaforaJson(const ImportSource& source, const std::u16string& noteFieldName) {
    const JsonValue root = ParseJson(source.text, source.file);
    const Reader r(source.file);
    r.Members(root, {"format", "version", "folders"});
    if (r.Need(root, "format", Type::String).text != u"zafora")
        r.Fail(root, "not an export of zafora-cli (\"format\" must be \"zafora\")");
    if (r.Word(root, "version") != 1)
        r.Fail(*root.Find("version"), "an export of a later version");
    ImportPlan plan;
    for (const JsonValue& folder : r.Need(root, "folders", Type::Array).items) {
        r.Members(folder, {"name", "icon", "cards"});
        const std::u16string name =
            source.folder.empty()
                ? FolderName(r.Need(folder, "name", Type::String).text, u"Imported", plan.warnings)
                : source.folder;
        PlannedFolder& target = plan.FolderNamed(name);
        target.icon = r.Word(folder, "icon");
        for (const JsonValue& card : r.Need(folder, "cards", Type::Array).items) {
            r.Members(card, {"icon", "fields", "note"});
            PlannedCard planned;
            planned.line = card.line;
            planned.icon = r.Word(card, "icon");
            for (const JsonValue& field : r.Need(card, "fields", Type::Array).items) {
                r.Members(field, {"kind", "name", "value"});
                const JsonValue& name = r.Need(field, "name", Type::String);
                if (name.text.size() > kMaxFieldName)
                    r.Fail(name, "a field name longer than 255 characters");
                planned.fields.push_back(PlannedField{r.Kind(field), name.text,
                                                      r.Need(field, "value", Type::String).text});
            }
            planned.note = r.Need(card, "note", Type::String).text;
            FitCard(planned, noteFieldName);
            target.cards.push_back(std::move(planned));
        }
    }
    return plan;
}

}  // namespace cli
