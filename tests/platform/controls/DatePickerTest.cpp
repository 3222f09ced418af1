/*
 * Checks the date picker control: the fixture's Picker helpers create a focused picker with a
 * given format and date, read its date back, and build plain year-month-day dates. The tests then
 * drive the picker with format changes, arrow keys, typed digits and stylus taps, and check the
 * shown text, the stored date, the change notifications the parent heard and the refusal of
 * impossible dates.
 */
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "platform/controls/DateFormat.h"
#include "platform/controls/DatePicker.h"

namespace {

class Picker : public ControlTest {
protected:
    HWND Make(const char16_t* format, SYSTEMTIME date) {
        // Child takes class, style, x, y, width, height and control id, so the picker covers x
        // 10..170 and y 100..124; the stylus test aims at these edges.
        HWND p = Child(u"SysDateTimePick32", 0, 10, 100, 160, 24, 2000);
        SendMessage(p, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(format));
        // The starting date must be accepted, because the refusal test relies on the picker
        // keeping it when later dates are rejected.
        EXPECT_TRUE(SendMessage(p, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date)));
        SetFocus(p);
        // Focus and the first paint must be handled before a test reads the screen or sends keys.
        Pump();
        return p;
    }
    SYSTEMTIME Get(HWND p) {
        SYSTEMTIME t;
        // Only a GDT_VALID answer means the structure was filled.
        EXPECT_EQ(SendMessage(p, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t)),
                  static_cast<LRESULT>(GDT_VALID));
        return t;
    }
    // Serves both as input to the picker and as the expected value; the tests compare only these
    // three fields.
    static SYSTEMTIME Date(int y, int m, int d) {
        SYSTEMTIME t;
        t.wYear = static_cast<WORD>(y);
        t.wMonth = static_cast<WORD>(m);
        t.wDay = static_cast<WORD>(d);
        return t;
    }
};

TEST_F(Picker, ShowsTheDateInTheGivenFormat) {
    HWND p = Make(u"dd'.'MM'.'yyyy", Date(2026, 12, 5));
    EXPECT_TRUE(OnScreen(u"05.12.2026"));
    // The same date is redrawn in the new format: ddd gives the short day name, MMMM the full
    // month and d the day without a leading zero.
    SendMessage(p, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(u"ddd, MMMM d"));
    EXPECT_TRUE(OnScreen(u"Sat, December 5"));
}

TEST_F(Picker, KeysChangeDayMonthAndYear) {
    struct Step {
        UINT key;
        SYSTEMTIME expect;
    };
    // Fields in order day, month, year: the day is selected first.
    HWND p = Make(u"d/M/yyyy", Date(2024, 1, 31));
    // Traced: the day 31 wraps up to 1 and back down to 31, Right moves to the month, Up to
    // February clamps the day to 29 in leap 2024, Right moves to the year, Up to 2025 clamps 29 to
    // 28, Left returns to the month and Down gives January 28.
    const Step steps[] = {
        {VK_UP, Date(2024, 1, 1)},                                     // day wraps within the month
        {VK_DOWN, Date(2024, 1, 31)},  {VK_RIGHT, Date(2024, 1, 31)},  // to the month
        {VK_UP, Date(2024, 2, 29)},     // 31 February becomes the last day
        {VK_RIGHT, Date(2024, 2, 29)},  // to the year
        {VK_UP, Date(2025, 2, 28)},    {VK_LEFT, Date(2025, 2, 28)},  {VK_DOWN, Date(2025, 1, 28)},
    };
    for (const Step& s : steps) {
        Key(s.key);
        const SYSTEMTIME t = Get(p);
        EXPECT_EQ(t.wYear, s.expect.wYear);
        EXPECT_EQ(t.wMonth, s.expect.wMonth);
        EXPECT_EQ(t.wDay, s.expect.wDay);
    }
    EXPECT_EQ(Get(p).wDayOfWeek, 2);  // 28 January 2025 is a Tuesday
    int changes = 0;
    for (const Heard& h : heard)
        changes += h.message == WM_NOTIFY && h.notifyCode == DTN_DATETIMECHANGE;
    // Only the five steps that change the date notify; Right and Left only move the selected
    // field.
    EXPECT_EQ(changes, 5);
}

TEST_F(Picker, DigitsFillAFieldAndMoveOn) {
    HWND p = Make(u"MM/dd/yyyy", Date(2026, 12, 12));
    // Two digits fill the month (07) and move on to the day (03), then to the year.
    Type(u"0703");
    Type(u"1999");
    const SYSTEMTIME t = Get(p);
    EXPECT_EQ(t.wMonth, 7);
    EXPECT_EQ(t.wDay, 3);
    EXPECT_EQ(t.wYear, 1999);
}

TEST_F(Picker, StylusSelectsAFieldAndTheArrowsChangeIt) {
    HWND p = Make(u"d/M/yyyy", Date(2026, 6, 15));
    // The year is the last field; tap it, then the down arrow at the right edge.
    Tap(10 + 60, 112);
    // Below the middle of the right edge is the down arrow, so 2026 becomes 2025; the two taps
    // above the middle then step it up twice to 2027.
    Tap(10 + 160 - 5, 100 + 20);
    EXPECT_EQ(Get(p).wYear, 2025);
    Tap(10 + 160 - 5, 100 + 3);
    Tap(10 + 160 - 5, 100 + 3);
    EXPECT_EQ(Get(p).wYear, 2027);
}

TEST_F(Picker, ImpossibleDatesAreRefused) {
    HWND p = Make(u"d/M/yyyy", Date(2026, 3, 1));
    // Each is refused: 2026 is no leap year, there is no month 13 or day 0, and 1500 is rejected
    // too.
    for (SYSTEMTIME bad :
         {Date(2026, 2, 29), Date(2026, 13, 1), Date(1500, 1, 1), Date(2026, 4, 0)}) {
        EXPECT_FALSE(SendMessage(p, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
    }
    EXPECT_EQ(Get(p).wMonth, 3);
    // The weekday numbering matches the one used above, where Tuesday is 2.
    EXPECT_EQ(platform::DayOfWeek(2000, 2, 29), 2);
}

}  // namespace
