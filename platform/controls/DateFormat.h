// Date display formats of the date picker ("d", "dd", "M", "MM", "MMM",
// "MMMM", "yy", "yyyy", "ddd", "dddd", 'quoted text' and other characters
// as they are) and the calendar rules it edits by.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

namespace platform {

struct DateToken {
    enum Kind { Literal, Day, Month, Year, Weekday } kind = Literal;
    int width = 0;           // number of pattern letters
    std::u16string literal;  // Literal only
};

std::vector<DateToken> ParseDateFormat(std::u16string_view format);
std::u16string FormatDateToken(const DateToken& token, const SYSTEMTIME& date);

int DaysInMonth(int year, int month);
int DayOfWeek(int year, int month, int day);  // 0 = Sunday
// A real calendar date within 1601 … 9999.
bool IsValidDate(const SYSTEMTIME& date);

}  // namespace platform
