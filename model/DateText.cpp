/*
 * Converts date values between the canonical yyyy-mm-dd text and the locale's short-date text.
 * Both readers parse digit runs with ReadNumber and then check the result with IsRealDate; both
 * writers refuse a date that is not real. The two functions at the end combine them: canonical is
 * tried before locale, and the given text is the fallback.
 */
#include "model/DateText.h"

#include "platform/controls/DateFormat.h"
#include "platform/system/Locale.h"

namespace datetext {
namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsSeparator(char16_t c) {
    return c == u'.' || c == u'/' || c == u'-' || c == u' ';
}

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t';
}

// The digits at `at` as a number; `digits` tells how many there were
// (at most 4 are read: a longer run is never a part of a date).
int ReadNumber(std::u16string_view text, size_t* at, int* digits) {
    // Every digit of the run is consumed and counted, but only the first four enter value: "12345"
    // gives 1234 with digits 5, which callers then reject by width.
    int value = 0;
    *digits = 0;
    while (*at < text.size() && IsDigit(text[*at])) {
        if (++*digits <= 4)
            value = value * 10 + (text[*at] - u'0');
        ++*at;
    }
    return value;
}

void AppendNumber(std::u16string* out, int value, int width) {
    char16_t digits[4];
    // Fills from the right, so a narrower value gets leading zeros: 3 with width 2 gives "03".
    for (int i = width - 1; i >= 0; --i, value /= 10)
        digits[i] = static_cast<char16_t>(u'0' + value % 10);
    out->append(digits, static_cast<size_t>(width));
}

std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// 0 month-day-year, 1 day-month-year, 2 year-month-day.
int LocaleOrder() {
    char16_t order[4] = {};
    GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IDATE, order, 4);
    // Any answer other than '1' or '2', including a failed call that leaves the buffer zeroed,
    // falls back to month-day-year.
    return order[0] == u'1' ? 1 : order[0] == u'2' ? 2 : 0;
}

}  // namespace

int FullYear(int year) {
    if (year < 40)
        return year + 2000;
    if (year < 100)
        return year + 1900;
    return year;
}

bool IsRealDate(const CalendarDate& date) {
    if (date.year < 1601 || date.year > 9999 || date.month < 1 || date.month > 12)
        return false;
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(date.year);
    time.wMonth = static_cast<WORD>(date.month);
    // A day outside 0 … 31 is passed as 0 rather than cast, so a negative or huge day cannot wrap
    // into a WORD that looks like a usable day.
    time.wDay = static_cast<WORD>(date.day < 0 || date.day > 31 ? 0 : date.day);
    return platform::IsValidDate(time);
}

bool ReadCanonical(std::u16string_view text, CalendarDate* date) {
    // The fixed length and dash positions make each ReadNumber below stop exactly at a dash:
    // "2024-03-05" reads 2024, 3 and 5 with widths 4, 2 and 2.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return false;
    size_t at = 0;
    int digits = 0;
    CalendarDate read;
    read.year = ReadNumber(text, &at, &digits);
    if (digits != 4)
        return false;
    ++at;
    read.month = ReadNumber(text, &at, &digits);
    if (digits != 2)
        return false;
    ++at;
    read.day = ReadNumber(text, &at, &digits);
    if (digits != 2 || !IsRealDate(read))
        return false;
    *date = read;
    return true;
}

std::u16string WriteCanonical(const CalendarDate& date) {
    if (!IsRealDate(date))
        return {};
    std::u16string out;
    AppendNumber(&out, date.year, 4);
    out += u'-';
    AppendNumber(&out, date.month, 2);
    out += u'-';
    AppendNumber(&out, date.day, 2);
    return out;
}

bool ReadLocaleDate(std::u16string_view text, CalendarDate* date) {
    text = Trimmed(text);
    int numbers[3] = {}, widths[3] = {};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // At least one separator must come between numbers, and a whole run of them is taken,
            // so "5 / 3 / 24" reads like "5/3/24".
            const size_t start = at;
            while (at < text.size() && IsSeparator(text[at]))
                ++at;
            if (at == start)
                return false;
        }
        numbers[i] = ReadNumber(text, &at, &widths[i]);
        if (widths[i] == 0)
            return false;
    }
    if (at != text.size())
        return false;
    const int order = LocaleOrder();
    // Order 0 reads month, day, year; order 1 reads day, month, year; order 2 reads year, month,
    // day.
    const int yearAt = order == 2 ? 0 : 2;
    const int monthAt = order == 0 ? 0 : 1;
    const int dayAt = order == 0 ? 1 : order == 1 ? 0 : 2;
    if (widths[dayAt] > 2 || widths[monthAt] > 2 || widths[yearAt] == 3 || widths[yearAt] > 4)
        return false;
    CalendarDate read;
    // A year of one or two digits goes through FullYear: "5.3.24" in a day-month-year locale gives
    // day 5, month 3, year 2024.
    read.year = widths[yearAt] <= 2 ? FullYear(numbers[yearAt]) : numbers[yearAt];
    read.month = numbers[monthAt];
    read.day = numbers[dayAt];
    if (!IsRealDate(read))
        return false;
    *date = read;
    return true;
}

std::u16string WriteLocaleDate(const CalendarDate& date) {
    if (!IsRealDate(date))
        return {};
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(date.year);
    time.wMonth = static_cast<WORD>(date.month);
    time.wDay = static_cast<WORD>(date.day);
    char16_t buffer[80];
    // The returned count includes the terminating zero, so 0 (failure) and 1 (an empty result)
    // both give an empty string.
    if (GetDateFormat(LOCALE_SYSTEM_DEFAULT, DATE_SHORTDATE, &time, nullptr, buffer, 80) <= 1)
        return {};
    return buffer;
}

std::optional<std::u16string> CanonicalFromLocaleText(std::u16string_view text) {
    CalendarDate date;
    // Canonical is tried first on the trimmed text, so a stored canonical value reads the same in
    // every locale; ReadLocaleDate does its own trimming.
    if (ReadCanonical(Trimmed(text), &date) || ReadLocaleDate(text, &date))
        return WriteCanonical(date);
    return std::nullopt;
}

std::u16string LocaleTextFromCanonical(std::u16string_view text) {
    CalendarDate date;
    if (ReadCanonical(text, &date)) {
        std::u16string shown = WriteLocaleDate(date);
        if (!shown.empty())
            return shown;
    }
    // Text that is not canonical, or a date the device cannot format, is shown unchanged.
    return std::u16string(text);
}

}  // namespace datetext
