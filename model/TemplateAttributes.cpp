#include "model/TemplateAttributes.h"

#include "model/RecordReader.h"
#include "model/RecordResources.h"
#include "platform/resources/Resources.h"

namespace {

// The field types of model/FORMAT.md.
constexpr uint16_t kText = 0, kNumber = 1, kPhone = 2, kDate = 3, kSecret = 4;

// How "Generate" fills a field.
enum class RuleKind : uint8_t {
    kNone,
    kPassword,  // 20 characters of every class: a login's password
    kPin4,      // 4 digits: a card's PIN, a lock's code
    kPin6,      // 6 digits: a voice mail box, whose systems take longer codes
};

struct FieldKind {
    uint16_t type;
    ValueKind what = ValueKind::kOther;
    InputMode input = InputMode::kText;
    RuleKind rule = RuleKind::kNone;
};

// The kinds of field the templates hold.
constexpr FieldKind T{kText}, N{kNumber}, P{kPhone}, D{kDate};
constexpr FieldKind kExpiry{kDate, ValueKind::kExpiryDate};
constexpr FieldKind kLogin{kText, ValueKind::kUserName};
constexpr FieldKind kUrl{kText, ValueKind::kWebAddress};
constexpr FieldKind kPassword{kSecret, ValueKind::kPassword, InputMode::kText, RuleKind::kPassword};
constexpr FieldKind kPin{kSecret, ValueKind::kPin, InputMode::kDigits, RuleKind::kPin4};
constexpr FieldKind kMailboxPin{kSecret, ValueKind::kPin, InputMode::kDigits, RuleKind::kPin6};
constexpr FieldKind kCardNumber{kNumber, ValueKind::kOther, InputMode::kDigits};

struct Row {
    uint16_t icon;
    std::vector<FieldKind> fields;
};

// Template position -> field position; the comments give the English names.
const std::vector<Row>& Rows() {
    // The payment cards (American Express, Credit card, Diners Club,
    // Discover, Maestro, Master card, VISA): Card, Bank, First name, Last
    // name, Card#, Expires, PIN, If lost.
    static const std::vector<FieldKind> kPaymentCard{T, T, T, T, kCardNumber, kExpiry, kPin, P};
    static const std::vector<Row> rows = {
        // Address: Place, First name, Last name, Address x3, City, State, Zip,
        // Country, Phone, Email
        {26, {T, T, T, T, T, T, T, T, N, T, P, T}},
        {27, kPaymentCard},  // American Express
        // Bank account: Bank, Account, Type, PIN, Sort#, SWIFT, Phone, Other
        {1, {T, N, T, kPin, N, T, P, T}},
        // Calling card: Provider, Access#, Card#, PIN, If lost, Usage
        {2, {T, P, kCardNumber, kPin, P, T}},
        // Car info: Model, Make, Year, License, Expires (the registration),
        // VIN, Insurance, Policy#, Phone, Expires (the insurance)
        {3, {T, T, N, N, kExpiry, T, T, N, P, kExpiry}},
        // Clothes sizes: Sizes for, Suit, Shoe, Shirt, Waist, Pants, Neck,
        // Inseam, Skirt, Glove, Other
        {4, {T, N, N, N, N, N, N, N, N, N, T}},
        // Combination lock: Lock, Location, Code, Other
        {5, {T, T, kPin, T}},
        // Contact: First name, Last name, Company, Phone x3, Email, Other
        {6, {T, T, T, P, P, P, T, T}},
        {7, kPaymentCard},   // Credit card
        {28, kPaymentCard},  // Diners Club
        {29, kPaymentCard},  // Discover
        // Driver's license: Number, Location, Issued, Expires, Other
        {8, {N, T, D, kExpiry, T}},
        // Email account: Login, Password, POP3, SMTP, Other
        {30, {kLogin, kPassword, T, T, T}},
        // Emergency numbers: Fire, Ambulance, Police, Doctor, Poison, Other
        {9, {P, P, P, P, P, P}},
        // General purpose: 1 ... 10
        {10, {T, T, T, T, T, T, T, T, T, T}},
        // Health numbers: ID, Group, Plan, Phone, Sponsor, Other
        {11, {N, T, T, P, T, T}},
        // ID card: Title, Organization, First name, Last name, ID
        {12, {T, T, T, T, T}},
        // Insurance policy: Company, Policy#, Type, Expires, Phone, Other
        {13, {T, N, T, kExpiry, P, T}},
        // Internet provider: Provider, Email, Login, Password, Dialup x2,
        // DNS x2, POP3, SMTP, NNTP, Other
        {31, {T, T, kLogin, kPassword, P, P, T, T, T, T, T, T}},
        // Lens prescription: Type, Right(OD), Left(OS), Doctor, Phone, Other
        {14, {T, T, T, T, P, T}},
        // Library card: Library, Card#, Other
        {15, {T, N, T}},
        {34, kPaymentCard},  // Maestro
        {32, kPaymentCard},  // Master card
        // Membership info: Company, ID, Phone, Expires, Other
        {16, {T, T, P, kExpiry, T}},
        // Note card: Note
        {17, {T}},
        // Passport info: Type, Number, First name, Last name, Sex, Birth, Place,
        // Nation, Issued, Expires, Authority
        {18, {T, N, T, T, T, D, T, T, D, kExpiry, T}},
        // Password: System, Login, Password, Access, Other
        {19, {T, kLogin, kPassword, T, T}},
        // Prescription: Drug, Amount, Take, Brand, Purchased, Pharmacy, Doctor,
        // Phone
        {20, {T, N, T, T, D, T, T, P}},
        // Serial number: Product, Brand, Serial#, Model#, Purchased, Location,
        // Other
        {21, {T, T, N, N, D, T, T}},
        // Social security number: First name, Last name, Number
        {22, {T, T, N}},
        // Software serial number: Title, Version, Company, Purchased, From,
        // Serial#, Support
        {23, {T, N, T, D, T, N, T}},
        {33, kPaymentCard},  // VISA
        // Voice mail info: Access#, Password (the box's PIN), Play, Delete,
        // Save, Record, Next, Prev, Rewind, Fwd, Help, Other
        {24, {P, kMailboxPin, N, N, N, N, N, N, N, N, N, T}},
        // Web site: Site, Login, Password, URL, Other
        {25, {T, kLogin, kPassword, kUrl, T}},
    };
    return rows;
}

std::optional<generator::Rule> MakeRule(RuleKind kind) {
    generator::Rule rule;
    switch (kind) {
        case RuleKind::kNone:
            return std::nullopt;
        case RuleKind::kPassword:
            rule.mode = generator::Mode::kCharacters;
            rule.length = 20;
            rule.lower = rule.upper = rule.digits = rule.symbols = true;
            return rule;
        case RuleKind::kPin4:
        case RuleKind::kPin6:
            rule.mode = generator::Mode::kPin;
            rule.pinLength = kind == RuleKind::kPin4 ? 4 : 6;
            return rule;
    }
    return std::nullopt;
}

const std::vector<std::vector<TemplateFieldTraits>>& Table() {
    static const std::vector<std::vector<TemplateFieldTraits>> table = [] {
        std::vector<std::vector<TemplateFieldTraits>> out;
        for (const Row& row : Rows()) {
            std::vector<TemplateFieldTraits>& fields = out.emplace_back();
            for (const FieldKind& kind : row.fields) {
                TemplateFieldTraits& traits = fields.emplace_back();
                traits.type = kind.type;
                traits.attributes.what = kind.what;
                traits.attributes.input = kind.input;
                traits.attributes.rule = MakeRule(kind.rule);
            }
        }
        return out;
    }();
    return table;
}

// The icon and field names of a template record (format 2 card body after
// the record's id word); false when it does not read.
bool ReadTemplate(RecordReader& reader, uint16_t& icon, std::vector<std::u16string>& names) {
    constexpr size_t kRecordIdSize = 2;
    uint16_t count = 0;
    if (!reader.SetPosition(kRecordIdSize) || !reader.ReadU16(icon) || !reader.ReadU16(count))
        return false;
    names.clear();
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t type = 0;
        std::u16string name, value;
        if (!reader.ReadU16(type) || !reader.ReadString(name) || !reader.ReadString(value))
            return false;
        names.push_back(std::move(name));
    }
    return true;
}

std::u16string ModuleName(uint16_t language) {
    const char* hex = "0123456789abcdef";
    std::u16string name = u"loc_zf.";
    for (int shift = 12; shift >= 0; shift -= 4)
        name.push_back(static_cast<char16_t>(hex[(language >> shift) & 0xF]));
    return name;
}

}  // namespace

size_t BuiltInTemplateCount() {
    return Table().size();
}

uint16_t BuiltInTemplateIcon(size_t templateIndex) {
    const auto& rows = Rows();
    return templateIndex < rows.size() ? rows[templateIndex].icon : 0;
}

const std::vector<TemplateFieldTraits>* BuiltInTemplateTraits(size_t templateIndex) {
    const auto& table = Table();
    return templateIndex < table.size() ? &table[templateIndex] : nullptr;
}

const std::vector<TemplateFieldTraits>* BuiltInTemplateTraits(size_t templateIndex, uint16_t icon,
                                                              size_t fieldCount) {
    const auto* traits = BuiltInTemplateTraits(templateIndex);
    if (!traits || icon != BuiltInTemplateIcon(templateIndex) || fieldCount != traits->size())
        return nullptr;
    return traits;
}

TemplateMatcher TemplateMatcher::LoadInstalled(uint16_t resourceId) {
    TemplateMatcher matcher;
    matcher.AddLanguage(nullptr, resourceId);
    for (uint16_t language : kLanguages) {
        if (language == 0x0409)
            continue;
        HMODULE module =
            LoadLibraryEx(ModuleName(language).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!module)
            continue;
        matcher.AddLanguage(module, resourceId);
        FreeLibrary(module);
    }
    return matcher;
}

bool TemplateMatcher::AddLanguage(HMODULE module, uint16_t resourceId) {
    // A module without templates would give the program's own a second time.
    if (module && !FindResource(module, MAKEINTRESOURCE(resourceId), u"RECORDS"))
        return false;
    Names names(BuiltInTemplateCount());
    for (size_t i = 0; i < names.size(); ++i) {
        RecordReader reader;
        uint16_t icon = 0;
        if (!LoadResourceRecord(module, resourceId, i, reader) ||
            !ReadTemplate(reader, icon, names[i]) ||
            !BuiltInTemplateTraits(i, icon, names[i].size()))
            return false;
    }
    languages_.push_back(std::move(names));
    return true;
}

bool TemplateMatcher::IsFieldName(size_t templateIndex, const std::u16string& name) const {
    for (const Names& language : languages_)
        for (const std::u16string& field : language[templateIndex])
            if (field == name)
                return true;
    return false;
}

std::optional<TemplateMatch> TemplateMatcher::MatchOne(
    size_t languageIndex, size_t templateIndex, std::span<const std::u16string> names) const {
    const std::vector<std::u16string>& fields = languages_[languageIndex][templateIndex];
    const std::vector<TemplateFieldTraits>& traits = *BuiltInTemplateTraits(templateIndex);
    TemplateMatch match{templateIndex, {}};
    // Each card field matches the earliest template field of its name after
    // the one the field before it matched, else that same one again (a long
    // value continued in a field of the same name, a second web address).
    std::optional<size_t> last;
    size_t card = 0;
    for (; card < names.size(); ++card) {
        size_t at = last ? *last + 1 : 0;
        while (at < fields.size() && fields[at] != names[card])
            ++at;
        if (at == fields.size() && last && fields[*last] == names[card])
            at = *last;
        if (at == fields.size())
            break;
        match.fields.push_back(&traits[at]);
        last = at;
    }
    if (card == 0)
        return std::nullopt;
    // The fields the user added.
    for (; card < names.size(); ++card) {
        if (IsFieldName(templateIndex, names[card]))
            return std::nullopt;
        match.fields.push_back(nullptr);
    }
    return match;
}

std::optional<TemplateMatch> TemplateMatcher::Match(uint16_t icon,
                                                    std::span<const std::u16string> names) const {
    for (size_t language = 0; language < languages_.size(); ++language) {
        for (size_t t = 0; t < languages_[language].size(); ++t) {
            if (BuiltInTemplateIcon(t) != icon)
                continue;
            if (auto match = MatchOne(language, t, names))
                return match;
        }
    }
    return std::nullopt;
}

std::vector<size_t> GiveTemplateAttributes(const TemplateMatcher& matcher, uint16_t icon,
                                           std::vector<FieldState>& fields) {
    std::vector<std::u16string> names;
    names.reserve(fields.size());
    for (const FieldState& field : fields)
        names.push_back(field.name);
    std::vector<size_t> retyped;
    const auto match = matcher.Match(icon, names);
    if (!match)
        return retyped;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TemplateFieldTraits* traits = match->fields[i];
        if (!traits)
            continue;
        fields[i].attributes = traits->attributes;
        if (traits->attributes.IsSecretKind() && fields[i].type != kSecret) {
            fields[i].type = kSecret;
            retyped.push_back(i);
        }
    }
    return retyped;
}
