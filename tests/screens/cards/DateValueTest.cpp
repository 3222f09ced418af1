// Dates typed or stored in card fields: parsed in the user locale's order,
// written in the short-date pattern, in the three orders the locales use,
// or as yyyy-mm-dd for a safe that keeps dates so.
#include <gtest/gtest.h>

#include <string>

#include "platform/system/Clock.h"
#include "platform/system/DeviceConfig.h"
#include "screens/cards/DateValue.h"

namespace {

class DateValueTest : public ::testing::Test {
protected:
    void UseLocale(const char* tag) {
        platform::DeviceConfig config;
        config.locale = tag;
        platform::SetCurrentDevice(config);
    }
    ~DateValueTest() override { UseLocale("en-US"); }
};

struct ParseCase {
    const char* locale;  // en-US month-day-year, en-GB day-month-year, pl-PL year-month-day
    const char16_t* text;
    int year, month, day;  // 0, 0, 0: cleared
};

TEST_F(DateValueTest, ReadsThreeNumbersInTheLocaleOrder) {
    const ParseCase cases[] = {
        {"en-GB", u"5/3/07", 2007, 3, 5},
        {"en-US", u"5/3/07", 2007, 5, 3},
        {"pl-PL", u"07-3-5", 2007, 3, 5},
        {"de-DE", u"31.12.99", 1999, 12, 31},
        {"en-US", u"1/2/39", 2039, 1, 2},
        {"en-US", u"1/2/40", 1940, 1, 2},
        {"en-US", u"1/2/0", 2000, 1, 2},
        {"en-US", u"12/31/2007", 2007, 12, 31},
        {"en-US", u"3 - 4 - 1999 x", 1999, 3, 4},
        {"en-US", u"12/2007", 0, 0, 0},
        {"en-US", u"2007", 0, 0, 0},
        {"en-US", u"", 0, 0, 0},
        {"en-US", u"no date", 0, 0, 0},
    };
    for (const ParseCase& c : cases) {
        UseLocale(c.locale);
        DateValue date;
        date.FromText(c.text);
        SCOPED_TRACE(std::string(c.locale));
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.day);
    }
}

TEST_F(DateValueTest, TooFewNumbersOrNoTextLeaveTheDateAsItWas) {
    DateValue date;
    date.year = 2001, date.month = 2, date.day = 3;
    date.FromText(u"12/2007");
    date.FromText(nullptr);
    EXPECT_EQ(date.year, 2001);
    EXPECT_EQ(date.month, 2);
    EXPECT_EQ(date.day, 3);
}

TEST_F(DateValueTest, WritesTheShortDatePatternAndReadsItBack) {
    struct {
        const char* locale;
        const char16_t* text;
    } cases[] = {{"en-US", u"3/5/2007"}, {"en-GB", u"05/03/2007"}, {"pl-PL", u"2007-03-05"}};
    for (const auto& c : cases) {
        UseLocale(c.locale);
        DateValue date;
        date.year = 2007, date.month = 3, date.day = 5;
        char16_t buffer[260];
        ASSERT_TRUE(date.ToText(buffer, 260)) << c.locale;
        EXPECT_EQ(std::u16string(buffer), c.text) << c.locale;
        DateValue back;
        back.FromText(buffer);
        EXPECT_EQ(back.year, 2007);
        EXPECT_EQ(back.month, 3);
        EXPECT_EQ(back.day, 5);
    }
}

TEST_F(DateValueTest, ImpossibleDateOrSmallBufferWritesNothing) {
    DateValue cleared;
    char16_t buffer[260] = u"x";
    EXPECT_FALSE(cleared.ToText(buffer, 260));
    EXPECT_EQ(buffer[0], 0);
    DateValue date;
    date.year = 2007, date.month = 2, date.day = 30;
    EXPECT_FALSE(date.ToText(buffer, 260));
    date.day = 28;
    EXPECT_FALSE(date.ToText(buffer, 4));
    EXPECT_FALSE(date.ToText(nullptr, 260));
}

TEST_F(DateValueTest, StoredTextIsCanonicalOnlyWhenTheSafeKeepsDatesSo) {
    const struct {
        const char* locale;
        int year, month, day;
        bool canonicalDates;
        const char16_t* stored;
    } cases[] = {
        {"de-DE", 2024, 2, 29, true, u"2024-02-29"},
        {"de-DE", 2024, 2, 29, false, u"29.02.2024"},
        {"en-US", 1940, 1, 2, true, u"1940-01-02"},
        {"en-US", 1940, 1, 2, false, u"1/2/1940"},
        {"en-US", 2026, 2, 30, true, u""},
        {"en-US", 2026, 2, 30, false, u""},
        {"en-US", 0, 0, 0, true, u""},
    };
    for (const auto& c : cases) {
        UseLocale(c.locale);
        DateValue date;
        date.year = c.year, date.month = c.month, date.day = c.day;
        EXPECT_EQ(date.StoredText(c.canonicalDates), c.stored) << c.locale << " " << c.year;
    }
}

TEST_F(DateValueTest, TodayIsTheDeviceLocalDate) {
    platform::Clock::Reset();
    platform::Clock::UseVirtual(true);
    int64_t seconds = 0;
    ASSERT_TRUE(platform::ParseLocalTime("2026-12-12T23:30:00", &seconds));
    platform::Clock::SetLocalStart(seconds);
    DateValue date;
    date.Today();
    EXPECT_EQ(date.year, 2026);
    EXPECT_EQ(date.month, 12);
    EXPECT_EQ(date.day, 12);
    char16_t buffer[260];
    ASSERT_TRUE(date.ToText(buffer, 260));
    EXPECT_EQ(std::u16string(buffer), u"12/12/2026");
    platform::Clock::Reset();
}

}  // namespace
