// Date values as text: `yyyy-mm-dd` checked strictly against the calendar,
// dates read and written in each locale's order (the five languages' own
// and a year-first one), two-digit years on both sides of the pivot, and
// texts that are no date left as they are. Then what the user sees of a
// format-3 safe's date fields, and Find over them.
#include "model/DateText.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>

#include "model/FindIndex.h"
#include "model/ShownValue.h"
#include "platform/system/DeviceConfig.h"
#include "tests/model/ModelFixture.h"

namespace {

using datetext::CalendarDate;

void UseLocale(const char* tag) {
    platform::DeviceConfig config = platform::CurrentDevice();
    config.locale = tag;
    platform::SetCurrentDevice(config);
}

// Leaves the device on its default locale whatever a test chose.
class LocaleDates : public ::testing::Test {
protected:
    ~LocaleDates() override { UseLocale("en-US"); }
};

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

TEST(CanonicalDate, OnlyRealDatesInExactlyTenCharactersAreCanonical) {
    const struct {
        const char16_t* text;
        bool canonical;
    } cases[] = {
        {u"2024-02-29", true},   // leap year
        {u"2000-02-29", true},   // divisible by 400
        {u"1900-02-29", false},  // divisible by 100 only
        {u"2023-02-29", false},
        {u"2026-02-30", false},
        {u"2026-04-31", false},
        {u"2026-12-31", true},
        {u"2026-13-01", false},
        {u"2026-00-10", false},
        {u"2026-01-00", false},
        {u"1601-01-01", true},  // the span the device's date calls handle
        {u"1600-12-31", false},
        {u"9999-12-31", true},
        {u"2026-1-05", false},
        {u"2026-01-5", false},
        {u"26-01-05", false},
        {u"2026/01/05", false},
        {u" 2026-01-05", false},
        {u"2026-01-05 ", false},
        {u"2026-01-05x", false},
        {u"+026-01-05", false},
        {u"2026-+1-05", false},
        {u"\uFF12\uFF10\uFF12\uFF16-01-05", false},  // full-width digits
        {u"", false},
        {u"no date at", false},
    };
    for (const auto& c : cases) {
        CalendarDate date;
        EXPECT_EQ(datetext::ReadCanonical(c.text, &date), c.canonical) << Narrow(c.text);
        if (c.canonical) {
            EXPECT_EQ(datetext::WriteCanonical(date), c.text);
        }
    }
}

TEST(CanonicalDate, WritesFourTwoTwoDigitsAndNothingForAnImpossibleDate) {
    EXPECT_EQ(datetext::WriteCanonical({1999, 1, 5}), u"1999-01-05");
    EXPECT_EQ(datetext::WriteCanonical({2026, 2, 30}), u"");
    EXPECT_EQ(datetext::WriteCanonical({0, 0, 0}), u"");
    EXPECT_EQ(datetext::WriteCanonical({12026, 1, 1}), u"");
}

TEST(CanonicalDate, TwoDigitYearsTurnAtForty) {
    const std::pair<int, int> cases[] = {{0, 2000},  {7, 2007},  {39, 2039},   {40, 1940},
                                         {99, 1999}, {100, 100}, {1999, 1999}, {2039, 2039}};
    for (const auto& [year, full] : cases)
        EXPECT_EQ(datetext::FullYear(year), full) << year;
}

// The value a format-2 date field holds, as format 3 keeps it.
struct StoredCase {
    const char* locale;
    const char16_t* text;
    const char16_t* canonical;  // null: no date, the text stays as it is
};

TEST_F(LocaleDates, StoredTextsBecomeCanonicalInEachLocalesOrder) {
    const StoredCase cases[] = {
        // English (United States): month, day, year.
        {"en-US", u"2/29/2024", u"2024-02-29"},
        {"en-US", u"2/29/2023", nullptr},
        {"en-US", u"2/29/1900", nullptr},
        {"en-US", u"2/29/2000", u"2000-02-29"},
        {"en-US", u"1/2/39", u"2039-01-02"},
        {"en-US", u"1/2/40", u"1940-01-02"},
        {"en-US", u"12/31/99", u"1999-12-31"},
        {"en-US", u"1/1/00", u"2000-01-01"},
        {"en-US", u"13/1/2020", nullptr},
        {"en-US", u" 3/4/2021 ", u"2021-03-04"},
        // German: day, month, year with dots.
        {"de-DE", u"29.02.2024", u"2024-02-29"},
        {"de-DE", u"31.12.39", u"2039-12-31"},
        {"de-DE", u"01.01.40", u"1940-01-01"},
        {"de-DE", u"30.02.2026", nullptr},
        {"de-DE", u"31.04.2026", nullptr},
        // French: day, month, year with slashes.
        {"fr-FR", u"29/02/2024", u"2024-02-29"},
        {"fr-FR", u"05/03/07", u"2007-03-05"},
        {"fr-FR", u"13/1/2020", u"2020-01-13"},
        // Russian: day, month, year with dots.
        {"ru-RU", u"29.02.2024", u"2024-02-29"},
        {"ru-RU", u"1.2.3", u"2003-02-01"},
        {"ru-RU", u"29.02.2100", nullptr},
        // Spanish: day, month, year with slashes.
        {"es-ES", u"31/12/1999", u"1999-12-31"},
        {"es-ES", u"13/13/2020", nullptr},
        {"es-ES", u"31-12-39", u"2039-12-31"},
        // A year-first locale.
        {"pl-PL", u"2024-02-29", u"2024-02-29"},
        {"pl-PL", u"07-3-5", u"2007-03-05"},
        {"pl-PL", u"40.1.2", u"1940-01-02"},
        // Already canonical in any locale; an impossible canonical date is no date.
        {"en-US", u"2026-02-03", u"2026-02-03"},
        {"de-DE", u"2026-02-03", u"2026-02-03"},
        {"de-DE", u" 2026-02-03\t", u"2026-02-03"},
        {"en-US", u"2026-02-30", nullptr},
        // Texts that are no date.
        {"en-US", u"no date", nullptr},
        {"en-US", u"", nullptr},
        {"en-US", u"12/2007", nullptr},
        {"en-US", u"1/2/2003 extra", nullptr},
        {"en-US", u"Tel 1/2/2003", nullptr},
        {"en-US", u"1/2/2003/4", nullptr},
        {"en-US", u"1/2/203", nullptr},                                 // a three-digit year
        {"en-US", u"1/2/20030", nullptr},                               // a five-digit year
        {"de-DE", u"001.02.2003", nullptr},                             // a three-digit day
        {"de-DE", u"1,2,2003", nullptr},                                // not a date separator
        {"de-DE", u"1.2.2003.", nullptr},                               // a trailing separator
        {"en-US", u"\uFF11/\uFF12/\uFF12\uFF10\uFF10\uFF13", nullptr},  // full-width digits
    };
    for (const StoredCase& c : cases) {
        UseLocale(c.locale);
        SCOPED_TRACE(std::string(c.locale) + " " + Narrow(c.text));
        const std::optional<std::u16string> canonical = datetext::CanonicalFromLocaleText(c.text);
        if (!c.canonical) {
            EXPECT_FALSE(canonical.has_value());
            // Shown as it is, whatever it holds.
            EXPECT_EQ(datetext::LocaleTextFromCanonical(c.text), c.text);
            continue;
        }
        ASSERT_TRUE(canonical.has_value());
        EXPECT_EQ(*canonical, c.canonical);
        // Shown in the locale's pattern, which reads back as the same date.
        const std::u16string shown = datetext::LocaleTextFromCanonical(*canonical);
        EXPECT_EQ(datetext::CanonicalFromLocaleText(shown), canonical);
    }
}

TEST_F(LocaleDates, CanonicalDatesAreShownInEachLocalesPattern) {
    const std::pair<const char*, const char16_t*> cases[] = {
        {"en-US", u"2/29/2024"},  {"en-GB", u"29/02/2024"}, {"de-DE", u"29.02.2024"},
        {"fr-FR", u"29/02/2024"}, {"ru-RU", u"29.02.2024"}, {"es-ES", u"29/02/2024"},
        {"pl-PL", u"2024-02-29"},
    };
    for (const auto& [locale, shown] : cases) {
        UseLocale(locale);
        EXPECT_EQ(datetext::LocaleTextFromCanonical(u"2024-02-29"), shown) << locale;
        EXPECT_EQ(datetext::WriteLocaleDate({2024, 2, 29}), shown) << locale;
    }
    EXPECT_EQ(datetext::WriteLocaleDate({2023, 2, 29}), u"");
}

// A format-3 safe over the fake engine: date fields show the locale's text.
class ShownDates : public ModelFixture {
protected:
    void SetUp() override {
        store.extended = true;
        store.format = 3;
        ModelFixture::SetUp();
        UseLocale("de-DE");
    }
    void TearDown() override {
        UseLocale("en-US");
        ModelFixture::TearDown();
    }
    Card* AddCardOf(Folder* folder,
                    std::initializer_list<std::pair<uint16_t, const char16_t*>> fields) {
        auto card = std::make_unique<Card>();
        for (const auto& [type, value] : fields) {
            auto field = std::make_unique<Field>();
            field->Init(type, u"Name", value);
            card->InsertField(std::move(field), card->FieldCount());
        }
        Card* raw = card.get();
        EXPECT_TRUE(folder->AddCard(std::move(card)));
        return raw;
    }
};

TEST_F(ShownDates, OnlyDateFieldsOfAFormat3SafeAreShownInTheLocalesPattern) {
    Folder* folder = AddFolder(u"Cards");
    Card* card = AddCardOf(folder, {{kFieldDate, u"2026-07-14"},
                                    {kFieldText, u"2026-07-14"},
                                    {kFieldDate, u"sometime in May"},
                                    {kFieldDate, u"2026-02-30"}});
    ASSERT_TRUE(KeepsCanonicalDates(safe.get()));
    EXPECT_FALSE(KeepsCanonicalDates(nullptr));
    const struct {
        size_t field;
        bool canonicalDates;
        const char16_t* shown;
    } cases[] = {
        {0, true, u"14.07.2026"},      {0, false, u"2026-07-14"},  // format 2 shows what it holds
        {1, true, u"2026-07-14"},                                  // a text field is never a date
        {2, true, u"sometime in May"}, {3, true, u"2026-02-30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownFieldValue(*card->FieldAt(c.field), c.canonicalDates), c.shown) << c.field;
    EXPECT_EQ(ShownTitle(*card, true), u"14.07.2026");
    EXPECT_EQ(card->Title(), u"2026-07-14");
}

TEST_F(ShownDates, AFormat2SafeKeepsItsDatesAsTheyAre) {
    store.format = 2;
    Reopen();
    EXPECT_FALSE(KeepsCanonicalDates(safe.get()));
}

TEST_F(ShownDates, FindMatchesADateAsShownAndAsStoredAndShowsTheTitle) {
    Folder* folder = AddFolder(u"Cards");
    AddCardOf(folder, {{kFieldDate, u"2026-07-14"}, {kFieldText, u"Passport"}});
    AddCardOf(folder, {{kFieldText, u"Library"}, {kFieldDate, u"2027-01-31"}});
    FindIndex index;
    index.Build(*folders, safe->Changes());
    auto titles = [&](std::u16string_view typed) {
        std::vector<std::u16string> out;
        for (uint32_t hit : index.Find(typed))
            out.emplace_back(index.Title(hit));
        return out;
    };
    using testing::ElementsAre;
    EXPECT_THAT(titles(u"14.07."), ElementsAre(u"14.07.2026"));
    EXPECT_THAT(titles(u"2026-07"), ElementsAre(u"14.07.2026"));
    EXPECT_THAT(titles(u"31.01.2027"), ElementsAre(u"Library"));
    EXPECT_THAT(titles(u"passport"), ElementsAre(u"14.07.2026"));
}

}  // namespace
