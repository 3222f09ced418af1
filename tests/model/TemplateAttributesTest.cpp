// The built-in templates' field attributes agree with the templates of every
// language, and old cards made from a template are recognised (and others
// are not).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "generator/SecretGenerator.h"
#include "model/Card.h"
#include "model/CardTemplate.h"
#include "model/Field.h"
#include "model/RecordReader.h"
#include "model/RecordResources.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"
#include "model/SecretFields.h"
#include "model/TemplateAttributes.h"
#include "model/TemplateList.h"
#include "platform/resources/Resources.h"
#include "resources/ProgramResources.h"
#include "tests/localization/InstalledFiles.h"
#include "tests/model/ResourceBuilder.h"

namespace {

constexpr uint16_t kSecretType = 4;

// One language's templates as the program offers them: icon and field
// (type, name) per template.
struct Shape {
    uint16_t icon = 0;
    std::vector<uint16_t> types;
    std::vector<std::u16string> names;
};

class BuiltInTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterZaforaResources();
        FindModulesBesideTests();
    }
    void TearDown() override { platform::SetModuleSearchFolder(nullptr); }

    // Every language's templates, read the way the program reads them for
    // its template choice (English first).
    static std::vector<std::pair<uint16_t, std::vector<Shape>>> AllLanguages() {
        std::vector<std::pair<uint16_t, std::vector<Shape>>> out;
        for (uint16_t language : TemplateMatcher::kLanguages) {
            HMODULE module = nullptr;
            if (language != 0x0409) {
                char name[16];
                std::snprintf(name, sizeof name, "loc_zf.%04x", language);
                module = LoadLibraryEx(std::u16string(name, name + std::strlen(name)).c_str(),
                                       nullptr, LOAD_LIBRARY_AS_DATAFILE);
                EXPECT_NE(module, nullptr) << name;
                if (!module)
                    continue;
            }
            SafeDatabase noSafe([] { return nullptr; });
            noSafe.SetCreateFormat(2);  // the resources' own types
            noSafe.SetModuleSource([module] { return module; });
            TemplateList list;
            EXPECT_TRUE(noSafe.LoadTemplates(SafeDatabase::kTemplateRecords, &list));
            std::vector<Shape> shapes;
            for (size_t i = 0; i < list.Count(); ++i) {
                Shape& shape = shapes.emplace_back();
                shape.icon = list.At(i)->Icon();
                for (size_t f = 0; f < list.At(i)->FieldCount(); ++f) {
                    shape.types.push_back(list.At(i)->FieldAt(f)->Type());
                    shape.names.push_back(list.At(i)->FieldAt(f)->Name());
                }
            }
            if (module)
                FreeLibrary(module);
            out.emplace_back(language, std::move(shapes));
        }
        return out;
    }

    static const TemplateMatcher& Matcher() {
        static const TemplateMatcher matcher =
            TemplateMatcher::LoadInstalled(SafeDatabase::kTemplateRecords);
        return matcher;
    }
};

TEST_F(BuiltInTemplates, TableAgreesWithEveryLanguage) {
    const auto languages = AllLanguages();
    ASSERT_EQ(languages.size(), std::size(TemplateMatcher::kLanguages));
    for (const auto& [language, shapes] : languages) {
        SCOPED_TRACE(testing::Message() << std::hex << language);
        ASSERT_EQ(shapes.size(), BuiltInTemplateCount());
        for (size_t t = 0; t < shapes.size(); ++t) {
            SCOPED_TRACE(t);
            const auto* traits = BuiltInTemplateTraits(t);
            ASSERT_NE(traits, nullptr);
            EXPECT_EQ(shapes[t].icon, BuiltInTemplateIcon(t));
            ASSERT_EQ(shapes[t].names.size(), traits->size());
            for (size_t f = 0; f < traits->size(); ++f) {
                const TemplateFieldTraits& field = (*traits)[f];
                // Secrets are typed as text or digits in the resources; every
                // other field keeps the resource's type.
                if (field.type == kSecretType)
                    EXPECT_TRUE(shapes[t].types[f] == kFieldText ||
                                shapes[t].types[f] == kFieldNumber)
                        << f;
                else
                    EXPECT_EQ(field.type, shapes[t].types[f]) << f;
                // What Find and listings already hide by name is a secret.
                if (IsSecretFieldName(shapes[t].names[f])) {
                    EXPECT_EQ(field.type, kSecretType) << f;
                }
                // Fields of one name may be matched one for another.
                for (size_t g = 0; g < f; ++g)
                    if (shapes[t].names[g] == shapes[t].names[f]) {
                        EXPECT_EQ((*traits)[g].type, field.type) << f;
                        EXPECT_EQ((*traits)[g].attributes, field.attributes) << f;
                    }
            }
        }
    }
    EXPECT_EQ(BuiltInTemplateTraits(BuiltInTemplateCount()), nullptr);
    EXPECT_EQ(BuiltInTemplateIcon(BuiltInTemplateCount()), 0);
}

// A template read from a module of another shape gets no traits.
TEST_F(BuiltInTemplates, TraitsOnlyForTheTablesShape) {
    const size_t last = BuiltInTemplateCount() - 1;
    const uint16_t icon = BuiltInTemplateIcon(last);
    const size_t fields = BuiltInTemplateTraits(last)->size();
    struct Case {
        const char* what;
        size_t templateIndex;
        uint16_t icon;
        size_t fields;
        bool traits;
    };
    const Case cases[] = {
        {"the table's shape", last, icon, fields, true},
        {"another icon", last, static_cast<uint16_t>(icon + 1), fields, false},
        {"a field fewer", last, icon, fields - 1, false},
        {"a field more", last, icon, fields + 1, false},
        {"beyond the table", last + 1, icon, fields, false},
    };
    for (const Case& c : cases) {
        const auto* traits = BuiltInTemplateTraits(c.templateIndex, c.icon, c.fields);
        EXPECT_EQ(traits != nullptr, c.traits) << c.what;
        if (traits) {
            EXPECT_EQ(traits, BuiltInTemplateTraits(c.templateIndex)) << c.what;
        }
    }
}

TEST_F(BuiltInTemplates, EveryTraitIsStorableAndUsable) {
    for (size_t t = 0; t < BuiltInTemplateCount(); ++t) {
        for (const TemplateFieldTraits& field : *BuiltInTemplateTraits(t)) {
            SCOPED_TRACE(t);
            // Secrets are exactly the fields of a secret kind.
            EXPECT_EQ(field.type == kSecretType, field.attributes.IsSecretKind());
            RecordWriter writer;
            ASSERT_TRUE(field.attributes.Write(writer));
            RecordReader reader(writer.Data(), writer.Length());
            FieldAttributes back;
            ASSERT_TRUE(back.Read(reader));
            EXPECT_EQ(back, field.attributes);
            EXPECT_EQ(reader.Remaining(), 0u);
            if (field.attributes.rule) {
                EXPECT_EQ(generator::CheckRule(*field.attributes.rule, nullptr),
                          generator::RuleError::kNone);
            }
        }
    }
}

// What users rely on, by the English names: every expiry date is marked,
// every password and PIN is a secret with a rule of its kind.
TEST_F(BuiltInTemplates, EnglishNamesGetTheirKinds) {
    const auto languages = AllLanguages();
    ASSERT_FALSE(languages.empty());
    const std::vector<Shape>& english = languages.front().second;
    int expiries = 0, passwords = 0, pins = 0;
    for (size_t t = 0; t < english.size(); ++t) {
        for (size_t f = 0; f < english[t].names.size(); ++f) {
            const std::u16string& name = english[t].names[f];
            const TemplateFieldTraits& field = (*BuiltInTemplateTraits(t))[f];
            SCOPED_TRACE(testing::Message() << t << " " << f);
            if (name == u"Expires") {
                ++expiries;
                EXPECT_EQ(field.attributes.what, ValueKind::kExpiryDate);
                EXPECT_EQ(field.type, kFieldDate);
            } else if (name == u"Password" && english[t].types[f] == kFieldText) {
                ++passwords;
                EXPECT_EQ(field.attributes.what, ValueKind::kPassword);
                ASSERT_TRUE(field.attributes.rule);
                const generator::Rule& rule = *field.attributes.rule;
                EXPECT_EQ(rule.mode, generator::Mode::kCharacters);
                EXPECT_EQ(rule.length, 20);
                EXPECT_TRUE(rule.lower && rule.upper && rule.digits && rule.symbols);
            } else if (name == u"PIN") {
                ++pins;
                EXPECT_EQ(field.attributes.what, ValueKind::kPin);
                EXPECT_EQ(field.attributes.input, InputMode::kDigits);
                ASSERT_TRUE(field.attributes.rule);
                EXPECT_EQ(field.attributes.rule->mode, generator::Mode::kPin);
                EXPECT_EQ(field.attributes.rule->pinLength, 4);
            } else {
                EXPECT_NE(field.attributes.what, ValueKind::kExpiryDate) << "named Expires only";
                EXPECT_NE(field.attributes.what, ValueKind::kPassword);
            }
        }
    }
    // Seven payment cards, car info (two), driver's license, insurance,
    // membership, passport; four logins; seven payment cards, bank account,
    // calling card.
    EXPECT_EQ(expiries, 13);
    EXPECT_EQ(passwords, 4);
    EXPECT_EQ(pins, 9);
}

TEST_F(BuiltInTemplates, SingleFieldsHaveTheirAttributes) {
    struct Case {
        size_t templateIndex;
        size_t field;
        ValueKind what;
        InputMode input;
        uint16_t type;
        int pinLength;  // 0: no PIN rule
    };
    const Case cases[] = {
        {33, 1, ValueKind::kUserName, InputMode::kText, kFieldText, 0},    // Web site, Login
        {33, 3, ValueKind::kWebAddress, InputMode::kText, kFieldText, 0},  // Web site, URL
        {32, 1, ValueKind::kPin, InputMode::kDigits, kSecretType, 6},      // Voice mail, Password
        {6, 2, ValueKind::kPin, InputMode::kDigits, kSecretType, 4},       // Lock, Code
        {31, 4, ValueKind::kOther, InputMode::kDigits, kFieldNumber, 0},   // VISA, Card#
        {3, 2, ValueKind::kOther, InputMode::kDigits, kFieldNumber, 0},    // Calling card, Card#
        {25, 5, ValueKind::kOther, InputMode::kText, kFieldDate, 0},       // Passport, Birth
        {0, 11, ValueKind::kOther, InputMode::kText, kFieldText, 0},       // Address, Email
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.templateIndex << " " << c.field);
        const TemplateFieldTraits& field = (*BuiltInTemplateTraits(c.templateIndex))[c.field];
        EXPECT_EQ(field.attributes.what, c.what);
        EXPECT_EQ(field.attributes.input, c.input);
        EXPECT_EQ(field.type, c.type);
        if (c.pinLength) {
            ASSERT_TRUE(field.attributes.rule);
            EXPECT_EQ(field.attributes.rule->mode, generator::Mode::kPin);
            EXPECT_EQ(field.attributes.rule->pinLength, c.pinLength);
        } else {
            EXPECT_FALSE(field.attributes.rule);
        }
    }
}

// A card made from each template in each language is found, whole, with
// the fields the program drops when left empty, and with fields added after.
TEST_F(BuiltInTemplates, CardsMadeFromEveryTemplateMatch) {
    const TemplateMatcher& matcher = Matcher();
    ASSERT_EQ(matcher.LanguageCount(), std::size(TemplateMatcher::kLanguages));
    for (const auto& [language, shapes] : AllLanguages()) {
        for (size_t t = 0; t < shapes.size(); ++t) {
            SCOPED_TRACE(testing::Message() << std::hex << language << std::dec << " " << t);
            const auto& traits = *BuiltInTemplateTraits(t);
            const Shape& shape = shapes[t];

            auto whole = matcher.Match(shape.icon, shape.names);
            ASSERT_TRUE(whole);
            EXPECT_EQ(whole->templateIndex, t);
            ASSERT_EQ(whole->fields.size(), traits.size());
            for (size_t f = 0; f < traits.size(); ++f)
                EXPECT_EQ(whole->fields[f], &traits[f]) << f;

            // Only every other field kept a value, then one field added.
            std::vector<std::u16string> kept;
            std::vector<size_t> from;
            for (size_t f = 0; f < shape.names.size(); f += 2) {
                kept.push_back(shape.names[f]);
                from.push_back(f);
            }
            kept.push_back(u"Added by the user");
            auto sparse = matcher.Match(shape.icon, kept);
            ASSERT_TRUE(sparse);
            EXPECT_EQ(sparse->templateIndex, t);
            ASSERT_EQ(sparse->fields.size(), kept.size());
            for (size_t i = 0; i < from.size(); ++i)
                EXPECT_EQ(*sparse->fields[i], traits[from[i]]) << i;
            EXPECT_EQ(sparse->fields.back(), nullptr);
        }
    }
}

TEST_F(BuiltInTemplates, ChangedCardsDoNotMatch) {
    const TemplateMatcher& matcher = Matcher();
    const size_t kWebSite = 33;
    const uint16_t icon = BuiltInTemplateIcon(kWebSite);
    // Each a whole Web site card but for one change.
    struct Case {
        const char* what;
        uint16_t icon;
        std::vector<std::u16string> names;
    };
    const Case cases[] = {
        {"icon changed", 19, {u"Site", u"Login", u"Password", u"URL", u"Other"}},
        {"no icon", 0, {u"Site", u"Login", u"Password", u"URL", u"Other"}},
        {"field renamed", icon, {u"Site", u"User", u"Password", u"URL", u"Other"}},
        {"field moved", icon, {u"Site", u"Password", u"Login", u"URL", u"Other"}},
        {"field added inside", icon, {u"Site", u"Login", u"Extra", u"Password", u"URL"}},
        {"first field unknown", icon, {u"Title", u"Login", u"Password"}},
        {"field repeated after another", icon, {u"Site", u"Login", u"Password", u"Login"}},
        {"letter case differs", icon, {u"Site", u"login", u"Password"}},
        {"blank after a name", icon, {u"Site", u"Login ", u"Password"}},
        {"two languages", icon, {u"Site", u"Benutzername", u"Password"}},
        {"no fields", icon, {}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(matcher.Match(c.icon, c.names)) << c.what;

    // The same changes' neighbours that do match: a renamed last field is
    // taken for one the user added, and keeps no attributes.
    const std::vector<std::u16string> lastRenamed = {u"Site", u"Login", u"Password", u"Link"};
    auto match = matcher.Match(icon, lastRenamed);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->fields[2]->attributes.what, ValueKind::kPassword);
    EXPECT_EQ(match->fields[3], nullptr);
    const std::vector<std::u16string> german = {u"Website", u"Benutzername", u"Passwort"};
    EXPECT_TRUE(matcher.Match(icon, german));
    // A long value continued in a field of the same name, a second address.
    const std::vector<std::u16string> repeated = {u"Site", u"Password", u"Password",
                                                  u"URL",  u"URL",      u"TOTP"};
    match = matcher.Match(icon, repeated);
    ASSERT_TRUE(match);
    ASSERT_EQ(match->fields.size(), repeated.size());
    const auto& traits = *BuiltInTemplateTraits(kWebSite);
    EXPECT_EQ(match->fields[1], &traits[2]);
    EXPECT_EQ(match->fields[2], &traits[2]);
    EXPECT_EQ(match->fields[3], &traits[3]);
    EXPECT_EQ(match->fields[4], &traits[3]);
    EXPECT_EQ(match->fields[5], nullptr);
    // A field's name in another language is no added field either.
    const std::vector<std::u16string> addedInGerman = {u"Site", u"Login", u"Password", u"Passwort"};
    EXPECT_FALSE(matcher.Match(icon, addedInGerman));
}

// The upgrade of a card's fields: attributes from the template, secrets
// retyped (and reported for the history), everything else as it was.
TEST_F(BuiltInTemplates, UpgradedFieldsGetTheirTemplatesAttributes) {
    auto field = [](uint16_t type, const char16_t* name) {
        FieldState state;
        state.type = type;
        state.name = name;
        state.value = u"v";
        return state;
    };
    const uint16_t visa = BuiltInTemplateIcon(31);
    // A VISA card whose Card# the user made text, with a field added.
    std::vector<FieldState> card = {field(kFieldText, u"Card"), field(kFieldText, u"Card#"),
                                    field(kFieldDate, u"Expires"), field(kFieldNumber, u"PIN"),
                                    field(kFieldText, u"Card holder")};
    const std::vector<FieldState> before = card;
    EXPECT_EQ(GiveTemplateAttributes(Matcher(), visa, card), std::vector<size_t>{3});
    const auto& traits = *BuiltInTemplateTraits(31);
    EXPECT_EQ(card[0].attributes, traits[0].attributes);
    EXPECT_EQ(card[1].type, kFieldText);  // kept, though the template's is number
    EXPECT_EQ(card[1].attributes.input, InputMode::kDigits);
    EXPECT_EQ(card[2].type, kFieldDate);
    EXPECT_EQ(card[2].attributes.what, ValueKind::kExpiryDate);
    EXPECT_EQ(card[3].type, kSecretType);
    EXPECT_EQ(card[3].attributes, traits[6].attributes);
    EXPECT_EQ(card[4], before[4]);
    for (size_t i = 0; i < card.size(); ++i) {
        EXPECT_EQ(card[i].name, before[i].name);
        EXPECT_EQ(card[i].value, before[i].value);
    }

    // Upgraded again: nothing more to retype.
    EXPECT_TRUE(GiveTemplateAttributes(Matcher(), visa, card).empty());
    // A card that matches nothing (the Note card's icon) is left alone.
    std::vector<FieldState> other = before;
    EXPECT_TRUE(GiveTemplateAttributes(Matcher(), BuiltInTemplateIcon(24), other).empty());
    EXPECT_EQ(other, before);
}

// The sample cards of a new safe were made from templates: they get the
// same attributes, their PIN, code and password becoming secrets.
TEST_F(BuiltInTemplates, SampleCardsMatchTheirTemplates) {
    constexpr uint16_t kSampleRecords = 125;
    struct Case {
        size_t record;
        size_t templateIndex;
        std::vector<size_t> secrets;  // positions in the card
    };
    const Case cases[] = {{0, 31, {6}}, {1, 2, {3}}, {2, 33, {2}}, {3, 6, {2}}, {4, 26, {2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        RecordReader reader;
        ASSERT_TRUE(LoadResourceRecord(nullptr, kSampleRecords, c.record, reader));
        ASSERT_TRUE(reader.SetPosition(2));  // the record's id
        Card card;
        ASSERT_TRUE(card.Load(reader));
        std::vector<std::u16string> names;
        for (size_t f = 0; f < card.FieldCount(); ++f)
            names.push_back(card.FieldAt(f)->Name());
        auto match = Matcher().Match(card.Icon(), names);
        ASSERT_TRUE(match);
        EXPECT_EQ(match->templateIndex, c.templateIndex);
        std::vector<size_t> secrets;
        for (size_t f = 0; f < match->fields.size(); ++f)
            if (match->fields[f] && match->fields[f]->type == kSecretType)
                secrets.push_back(f);
        EXPECT_EQ(secrets, c.secrets);
    }
}

// Templates of a module read as another shape (a damaged or foreign
// module) would give fields the wrong attributes: such a language is left
// out; the same templates with the table's shape are taken.
TEST_F(BuiltInTemplates, ALanguageOfAnotherShapeIsRefused) {
    auto build = [](size_t changed, bool dropField) {
        std::vector<std::vector<uint8_t>> records;
        std::vector<std::u16string> names;
        for (size_t t = 0; t < BuiltInTemplateCount(); ++t) {
            TestTemplate tmpl{static_cast<uint16_t>(t), BuiltInTemplateIcon(t), {}};
            size_t count = BuiltInTemplateTraits(t)->size();
            if (t == changed && dropField)
                --count;
            else if (t == changed)
                ++tmpl.icon;
            for (size_t f = 0; f < count; ++f)
                tmpl.fields.push_back({u"Field " + std::u16string(1, u'a' + f), u""});
            records.push_back(CardRecordWithId(tmpl));
            names.push_back(u"Template");
        }
        auto resources = std::make_unique<TestResources>();
        resources->Add(u"RECORDS", 0, SafeDatabase::kTemplateRecords, RecordsResource(records));
        resources->Add(nullptr, 10, SafeDatabase::kTemplateRecords, NamesResource(names));
        resources->Install();
        return resources;
    };
    const size_t none = BuiltInTemplateCount();
    struct Case {
        const char* what;
        size_t changed;
        bool dropField;
        bool taken;
    };
    const Case cases[] = {
        {"the table's shape", none, false, true},
        {"an icon differs", 7, false, false},
        {"a field is missing", 33, true, false},
    };
    for (const Case& c : cases) {
        auto resources = build(c.changed, c.dropField);
        TemplateMatcher matcher;
        EXPECT_EQ(matcher.AddLanguage(nullptr, SafeDatabase::kTemplateRecords), c.taken) << c.what;
        EXPECT_EQ(matcher.LanguageCount(), c.taken ? 1u : 0u) << c.what;
    }
    {
        TestResources none;
        none.Install();
        TemplateMatcher matcher;
        EXPECT_FALSE(matcher.AddLanguage(nullptr, SafeDatabase::kTemplateRecords));
    }
    RegisterZaforaResources();
}

// Missing modules and a module without templates (which would otherwise
// hand out the program's own English ones again) leave their language out.
TEST_F(BuiltInTemplates, OnlyTheModulesFoundAreLoaded) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zafora-templates-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        // A well-formed module holding no resources: magic, version 1, count 0.
        std::ofstream(folder / "loc_zf.040c", std::ios::binary).write("ZFRM\x01\0\0\0", 8);
    }
    const std::string path = folder.string();
    platform::SetModuleSearchFolder(std::u16string(path.begin(), path.end()).c_str());
    HMODULE empty = LoadLibraryEx(u"loc_zf.040c", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(empty, nullptr);
    TemplateMatcher matcher;
    EXPECT_FALSE(matcher.AddLanguage(empty, SafeDatabase::kTemplateRecords));
    FreeLibrary(empty);

    const TemplateMatcher englishOnly =
        TemplateMatcher::LoadInstalled(SafeDatabase::kTemplateRecords);
    EXPECT_EQ(englishOnly.LanguageCount(), 1u);
    const std::vector<std::u16string> english = {u"Site", u"Login", u"Password"};
    const std::vector<std::u16string> german = {u"Website", u"Benutzername", u"Passwort"};
    EXPECT_TRUE(englishOnly.Match(BuiltInTemplateIcon(33), english));
    EXPECT_FALSE(englishOnly.Match(BuiltInTemplateIcon(33), german));
    std::filesystem::remove_all(folder);
}

}  // namespace
