// Bitwarden's unencrypted JSON export: "folders" (id, name) and "items",
// each of type 1 login, 2 secure note, 3 card or 4 identity.
#include <cmath>
#include <map>
#include <utility>

#include "cli/CardBuilder.h"
#include "cli/CliError.h"
#include "cli/Importers.h"
#include "cli/Json.h"
#include "cli/JsonInput.h"
#include "cli/TerminalText.h"
#include "cli/Text.h"
#include "model/DateText.h"
#include "model/Field.h"

namespace cli {

namespace {

using Type = JsonValue::Type;

// Turns a Bitwarden unencrypted JSON export into an ImportPlan. ItemReader adds lenient member
// readers to JsonInput's Need and Fail, and every malformed part is reported through Fail with its
// place in the file. ReadBitwardenJson first builds a table from folder id to name, because each
// item looks its folderId up there. It then maps each item's numeric type to a template plus a
// list of ItemValue entries, adds custom fields, earlier passwords and the favorite flag, and
// gives the list to builder.Build. The built card is filed under its folder, and warnings are
// collected in plan.warnings along the way.
class ItemReader : public JsonInput {
public:
    using JsonInput::JsonInput;

    // A text member: absent and null are empty; numbers keep their digits.
    std::u16string Text(const JsonValue& object, const char* key) const {
        const JsonValue* v = object.Find(key);
        // An absent member and an explicit null both give an empty text, so optional members need
        // no separate check.
        if (!v || v->Is(Type::Null))
            return u"";
        if (v->Is(Type::String))
            return v->text;
        // numberText holds the number as written in the file, widened char by char; an expYear
        // given as the number 2027 becomes u"2027".
        if (v->Is(Type::Number)) {
            std::u16string out;
            for (char c : v->numberText)
                out += static_cast<char16_t>(c);
            return out;
        }
        // true reads as "yes" and false as empty, so a false favorite adds an empty value.
        if (v->Is(Type::Bool))
            return v->boolean ? u"yes" : u"";
        // Arrays and objects are the only types left here.
        Fail(*v, std::string("the member \"") + key + "\" is not a text");
    }

    // Returns null for an absent or null member, so callers test the pointer before reading its
    // members; any other non-object fails.
    const JsonValue* Object(const JsonValue& item, const char* key) const {
        const JsonValue* v = item.Find(key);
        if (!v || v->Is(Type::Null))
            return nullptr;
        if (!v->Is(Type::Object))
            Fail(*v, std::string("the member \"") + key + "\" is not an object");
        return v;
    }
};

// "MM/YYYY" as a stored date: the month's last day, through which the card
// is valid (an expiry warning then comes neither early nor late); empty when
// month or year is not a date.
std::u16string ExpiryDate(const std::u16string& month, const std::u16string& year) {
    // Accepts one to four ASCII digits only; a sign, a blank, an empty text or a fifth digit gives
    // -1.
    auto number = [](const std::u16string& s) {
        if (s.empty() || s.size() > 4)
            return -1;
        int n = 0;
        for (char16_t c : s) {
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    const int m = number(month);
    int y = number(year);
    // A one- or two-digit year is taken as this century: "27" gives 2027, "5" gives 2005. The y >=
    // 0 test keeps a failed year at -1.
    if (y >= 0 && year.size() <= 2)
        y += 2000;
    // Starts at day 31 and steps back to the last real day: month 2 of 2028 tries 31 and 30, then
    // stops at 29. The loop stops at 28, so a month such as 13, or a -1, leaves an unreal date,
    // and the caller treats an empty result as no date.
    datetext::CalendarDate date{y, m, 31};
    while (date.day > 28 && !datetext::IsRealDate(date))
        --date.day;
    return datetext::WriteCanonical(date);
}

// A cardholder's name as first and last name: the last word is the last
// name, the words before it the first name ("Mary Ann Smith": "Mary Ann",
// "Smith"); a single word is a first name.
std::pair<std::u16string, std::u16string> SplitHolderName(const std::u16string& name) {
    const size_t start = name.find_first_not_of(u' ');
    // An empty or all-blank name gives two empty parts.
    if (start == std::u16string::npos)
        return {};
    // Trims blanks at both ends: "  Mary Ann Smith " becomes "Mary Ann Smith".
    const std::u16string trimmed = name.substr(start, name.find_last_not_of(u' ') + 1 - start);
    const size_t blank = trimmed.rfind(u' ');
    if (blank == std::u16string::npos)
        return {trimmed, u""};
    // Searching back from the last blank drops every blank between the parts: "Mary   Smith" gives
    // "Mary" and "Smith".
    return {trimmed.substr(0, trimmed.find_last_not_of(u' ', blank) + 1),
            trimmed.substr(blank + 1)};
}

}  // namespace

ImportPlan ReadBitwardenJson(const ImportSource& source, const CardBuilder& builder) {
    const JsonValue root = ParseJson(source.text, source.file);
    const ItemReader r(source.file);
    if (!root.Is(Type::Object))
        r.Fail(root, "expected an object with \"folders\" and \"items\"");
    // An absent "encrypted" passes. Any value but the boolean false fails, so both true and the
    // text "no" are rejected.
    if (const JsonValue* encrypted = root.Find("encrypted");
        encrypted && !(encrypted->Is(Type::Bool) && !encrypted->boolean))
        r.Fail(*encrypted, "an encrypted export: export the vault as unencrypted JSON");

    // Filled before any item is read; if an id appears twice, the later name wins.
    std::map<std::u16string, std::u16string> folderNames;  // id -> name
    ImportPlan plan;
    if (const JsonValue* folders = root.Find("folders"); folders && !folders->Is(Type::Null)) {
        if (!folders->Is(Type::Array))
            r.Fail(*folders, "\"folders\" is not a list");
        for (const JsonValue& folder : folders->items) {
            if (!folder.Is(Type::Object))
                r.Fail(folder, "a folder is not an object");
            const std::u16string id = r.Need(folder, "id", Type::String).text;
            // The name goes through FolderName with u"Imported" and the plan's warnings.
            folderNames[id] =
                FolderName(r.Need(folder, "name", Type::String).text, u"Imported", plan.warnings);
        }
    }
    const JsonValue& items = r.Need(root, "items", Type::Array);
    for (const JsonValue& item : items.items) {
        if (!item.Is(Type::Object))
            r.Fail(item, "an item is not an object");
        const JsonValue& typeValue = r.Need(item, "type", Type::Number);
        // A type such as 1.5 is rejected before the range check below.
        if (typeValue.number != std::trunc(typeValue.number))
            r.Fail(typeValue, "an item type that is not a whole number");
        // A whole number far out of range is one more unknown type; converting
        // it to int would be undefined.
        const int type =
            std::fabs(typeValue.number) <= 1000 ? static_cast<int>(typeValue.number) : 0;
        const std::u16string name = r.Text(item, "name");
        std::vector<ItemValue> values;
        // Only secure notes keep this template: each other known type sets its own, and an unknown
        // type fails.
        ItemTemplate which = ItemTemplate::kNoteCard;
        switch (type) {
            case 1: {  // login -> Web site: Site, Login, Password, URL, Other
                const JsonValue* login = r.Object(item, "login");
                std::vector<std::u16string> uris;
                if (login)
                    if (const JsonValue* list = login->Find("uris");
                        list && !list->Is(Type::Null)) {
                        if (!list->Is(Type::Array))
                            r.Fail(*list, "\"uris\" is not a list");
                        for (const JsonValue& uri : list->items) {
                            if (!uri.Is(Type::Object))
                                r.Fail(uri, "a URI is not an object");
                            uris.push_back(r.Text(uri, "uri"));
                        }
                    }
                // A login without any URI gets the password template; with one or more URIs it
                // gets the web site template.
                which = uris.empty() ? ItemTemplate::kPassword : ItemTemplate::kWebSite;
                // The first number places a value in that slot of the template, and -1 marks a
                // value without a slot; here Name, Username and Password fill slots 0 to 2.
                values = {{0, u"Name", name},
                          {1, u"Username", login ? r.Text(*login, "username") : u""},
                          {2, u"Password", login ? r.Text(*login, "password") : u""}};
                // Only the first URI takes slot 3. With "a.com" and "b.com", b.com follows as
                // another URL value without a slot.
                for (size_t i = 0; i < uris.size(); ++i)
                    values.push_back({i == 0 ? 3 : -1, u"URL", uris[i]});
                if (login) {
                    const std::u16string totp = r.Text(*login, "totp");
                    // Added whenever a login object exists, even when totp is empty; its kind
                    // comes from SeedColumnKind.
                    values.push_back({-1, u"TOTP", totp, SeedColumnKind(totp)});
                    // A passkey is bound to its device's authenticator: it cannot move.
                    if (const JsonValue* passkeys = login->Find("fido2Credentials");
                        passkeys && passkeys->Is(Type::Array) && !passkeys->items.empty())
                        plan.warnings.push_back(source.file + ":" + std::to_string(item.line) +
                                                ": the passkey of \"" + TerminalText(name) +
                                                "\" is not imported (a safe cannot use it)");
                }
                break;
            }
            case 2:  // secure note -> Note card: Note
                values = {{0, u"Name", name}};
                break;
            case 3: {  // card -> Credit card: Card, Bank, First name, Last name, Card#, Expires,
                       // PIN, If lost
                which = ItemTemplate::kCreditCard;
                const JsonValue* card = r.Object(item, "card");
                auto get = [&](const char* key) { return card ? r.Text(*card, key) : u""; };
                // An expMonth of "7" with an expYear of "27" gives the canonical form of 31 July
                // 2027.
                const std::u16string expires = ExpiryDate(get("expMonth"), get("expYear"));
                const auto [first, last] = SplitHolderName(get("cardholderName"));
                // Slot 1 is left out because the export has no member for it.
                values = {{0, u"Name", name},
                          {2, u"First name", first},
                          {3, u"Last name", last},
                          {4, u"Number", get("number")},
                          {5, u"Expires", expires},
                          {-1, u"Brand", get("brand")},
                          {-1, u"Security code", get("code"), kFieldNumber}};
                // When month and year make no date, the raw texts are kept as number fields, so
                // nothing from the export is lost.
                if (expires.empty()) {
                    values.push_back({-1, u"Expiry month", get("expMonth"), kFieldNumber});
                    values.push_back({-1, u"Expiry year", get("expYear"), kFieldNumber});
                }
                break;
            }
            case 4: {
                const JsonValue* id = r.Object(item, "identity");
                auto get = [&](const char* key) { return id ? r.Text(*id, key) : u""; };
                // These values are appended after either template's values once the branch is
                // done.
                const std::vector<ItemValue> rest = {{-1, u"Title", get("title")},
                                                     {-1, u"Middle name", get("middleName")},
                                                     {-1, u"Company", get("company")},
                                                     {-1, u"Social security number", get("ssn")},
                                                     {-1, u"Username", get("username")},
                                                     {-1, u"License number", get("licenseNumber")}};
                const std::u16string passport = get("passportNumber");
                // A non-empty passportNumber alone chooses the passport template over the address
                // one.
                if (passport.empty()) {
                    // Address: Place, First name, Last name, Address x3, City, State, Zip,
                    // Country, Phone, Email
                    which = ItemTemplate::kAddress;
                    values = {{0, u"Name", name},
                              {1, u"First name", get("firstName")},
                              {2, u"Last name", get("lastName")},
                              {3, u"Address 1", get("address1")},
                              {4, u"Address 2", get("address2")},
                              {5, u"Address 3", get("address3")},
                              {6, u"City", get("city")},
                              {7, u"State", get("state")},
                              {8, u"Postal code", get("postalCode")},
                              {9, u"Country", get("country")},
                              {10, u"Phone", get("phone")},
                              {11, u"Email", get("email")}};
                } else {
                    // Passport info: Type, Number, First name, Last name, Sex, Birth, Place,
                    // Nation, Issued, Expires, Authority. The identity's country is where
                    // its address is, not a nationality: it stays with the address.
                    which = ItemTemplate::kPassport;
                    // The passport template has no address slots, so every address member is
                    // carried along as a value without a slot.
                    values = {{0, u"Name", name},
                              {1, u"Passport number", passport},
                              {2, u"First name", get("firstName")},
                              {3, u"Last name", get("lastName")},
                              {-1, u"Address 1", get("address1")},
                              {-1, u"Address 2", get("address2")},
                              {-1, u"Address 3", get("address3")},
                              {-1, u"City", get("city")},
                              {-1, u"State", get("state")},
                              {-1, u"Postal code", get("postalCode")},
                              {-1, u"Country", get("country")},
                              {-1, u"Phone", get("phone"), kFieldPhone},
                              {-1, u"Email", get("email")}};
                }
                values.insert(values.end(), rest.begin(), rest.end());
                break;
            }
            default:
                r.Fail(typeValue, "an item of unknown type " + typeValue.numberText +
                                      " (known: 1 login, 2 secure note, 3 card, 4 identity)");
        }
        // Custom fields are appended after the template's values; a field without a name is
        // labelled "Field".
        if (const JsonValue* fields = item.Find("fields"); fields && !fields->Is(Type::Null)) {
            if (!fields->Is(Type::Array))
                r.Fail(*fields, "\"fields\" is not a list");
            for (const JsonValue& field : fields->items) {
                if (!field.Is(Type::Object))
                    r.Fail(field, "a custom field is not an object");
                const std::u16string label = r.Text(field, "name");
                values.push_back({-1, label.empty() ? u"Field" : label, r.Text(field, "value")});
            }
        }
        // Unlike "fields", a passwordHistory that is not a list is ignored, and entries that are
        // not objects are skipped without a failure.
        if (const JsonValue* history = item.Find("passwordHistory");
            history && history->Is(Type::Array))
            for (const JsonValue& old : history->items)
                if (old.Is(Type::Object))
                    values.push_back({-1, u"Earlier password", r.Text(old, "password")});
        // Always appended; it holds "yes" for true and stays empty for false or absent.
        values.push_back({-1, u"Favorite", r.Text(item, "favorite")});

        PlannedCard planned = builder.Build(which, values, r.Text(item, "notes"), item.line);
        // A folder given with the import source overrides every item's own folder.
        std::u16string folder = source.folder;
        if (folder.empty()) {
            const std::u16string folderId = r.Text(item, "folderId");
            const auto found = folderNames.find(folderId);
            // A non-empty folderId must name a folder of the file; an absent, null or empty one
            // goes to "Imported".
            if (!folderId.empty() && found == folderNames.end())
                r.Fail(item, "the item's folderId names no folder of the file");
            // found is only read when folderId is not empty, and in that case the check above has
            // ensured it points at an entry.
            folder = folderId.empty() ? u"Imported" : found->second;
        }
        // Cards are grouped by folder name, in the order the items come.
        plan.FolderNamed(folder).cards.push_back(std::move(planned));
    }
    return plan;
}

}  // namespace cli
