// Date values as text. A safe of format 3 stores a date field's value as
// `yyyy-mm-dd` (ASCII digits, a real calendar date; model/FORMAT.md); the
// device shows and reads dates in its locale's order and short-date pattern
// (platform/system/Locale.h, the configured locale). Format 2 safes store
// the locale's text itself. No screen code: the model's upgrade, the card
// screens and the command line share these rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace datetext {

struct CalendarDate {
    int year = 0;   // 1601 … 9999 when real
    int month = 0;  // 1 … 12
    int day = 0;    // 1 … 31
};

// Years as the date fields have always read them (the date picker opens on
// what this gives): below 40 is 2000 + year (0 … 39 are 2000 … 2039),
// 40 … 99 are 1940 … 1999, and larger years are returned as they are.
int FullYear(int year);

// A real Gregorian date within 1601 … 9999, the span the device's date
// calls and the date picker handle (leap years by the 4/100/400 rule).
bool IsRealDate(const CalendarDate& date);

// Exactly ten characters `yyyy-mm-dd` naming a real date; nothing around it.
bool ReadCanonical(std::u16string_view text, CalendarDate* date);
// `yyyy-mm-dd`; empty when the date is not real.
std::u16string WriteCanonical(const CalendarDate& date);

// The whole text (spaces and tabs around it aside) is a date as the locale writes
// it: three numbers in the locale's day/month/year order, each pair apart
// by '.', '/', '-' or spaces; day and month of one or two digits, the year
// of four, or of one or two read by FullYear. Anything else (letters, a
// fourth number, an impossible date) is no date.
bool ReadLocaleDate(std::u16string_view text, CalendarDate* date);
// In the locale's short-date pattern; empty when the date is not real.
std::u16string WriteLocaleDate(const CalendarDate& date);

// A stored format-2 date value as format 3 keeps it: `yyyy-mm-dd` when the
// text (spaces around it aside) is already canonical or reads as a locale
// date, nothing when it is no date (the field then stays text, of type 0).
std::optional<std::u16string> CanonicalFromLocaleText(std::u16string_view text);
// A format-3 date value as the user sees it: a canonical date in the
// locale's pattern, any other text as it is.
std::u16string LocaleTextFromCanonical(std::u16string_view text);

}  // namespace datetext
