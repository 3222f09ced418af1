/*
 * Moves a date between its three number fields and text. FromText reads three numbers in the user
 * locale's order. ToText and StoredText write the system short-date form, or the canonical form
 * when the safe keeps it. FromSystemTime and ToSystemTime convert to and from SYSTEMTIME.
 */
#include "screens/cards/DateValue.h"

#include "model/DateText.h"
#include "model/FolderList.h"
#include "model/ShownValue.h"
#include "platform/system/Locale.h"
#include "platform/system/StringApi.h"
#include "platform/system/SystemApi.h"
#include "screens/cards/CardScreenKit.h"

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Past the digits at `p`, then past everything up to the next digit.
LPCTSTR NextNumber(LPCTSTR p) {
    while (*p && IsDigit(*p))
        ++p;
    while (*p && !IsDigit(*p))
        ++p;
    return p;
}

}  // namespace

void DateValue::Today() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    FromSystemTime(now);
}

void DateValue::FromText(LPCTSTR text) {
    if (!text)
        return;
    // A text that does not start with a digit gives 0 here, and NextNumber then lands on what is
    // really the first number.
    const int first = _wtoi(text);
    LPCTSTR p = NextNumber(text);
    if (!*p)
        return;
    const int second = _wtoi(p);
    p = NextNumber(p);
    if (!*p)
        return;
    const int third = _wtoi(p);

    char16_t order[4] = {};
    // LOCALE_IDATE '1' means day-month-year and '2' means year-month-day; anything else is read as
    // month-day-year. For example, with '1', "31/12/24" reads day 31, month 12 and year 24, and
    // FullYear turns the year into 2024.
    GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IDATE, order, 4);
    if (order[0] == u'1') {
        day = first, month = second, year = third;
    } else if (order[0] == u'2') {
        year = first, month = second, day = third;
    } else {
        month = first, day = second, year = third;
    }
    year = datetext::FullYear(year);
}

bool DateValue::ToText(LPTSTR buffer, int capacity) const {
    if (!buffer || capacity <= 0)
        return false;
    const SYSTEMTIME time = ToSystemTime();
    const int written =
        GetDateFormat(LOCALE_SYSTEM_DEFAULT, DATE_SHORTDATE, &time, nullptr, buffer, capacity);
    // The count includes the terminator, so 0 (failure) and 1 (an empty string) both leave an
    // empty buffer.
    if (written <= 1) {
        buffer[0] = 0;
        return false;
    }
    return true;
}

std::u16string DateValue::StoredText(bool canonicalDates) const {
    if (canonicalDates)
        return datetext::WriteCanonical({year, month, day});
    // An impossible date makes ToText fail, so the stored text is empty.
    char16_t text[260];
    return ToText(text, 260) ? std::u16string(text) : std::u16string();
}

void DateValue::FromSystemTime(const SYSTEMTIME& time) {
    year = time.wYear;
    month = time.wMonth;
    day = time.wDay;
}

SYSTEMTIME DateValue::ToSystemTime() const {
    SYSTEMTIME time{};
    // No range check is made here; a bad month or day shows up only when GetDateFormat fails.
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    return time;
}

bool CanonicalDates() {
    const FolderList* folders = cards::Folders();
    return KeepsCanonicalDates(folders ? folders->Database() : nullptr);
}
