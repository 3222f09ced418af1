/*
 * Turns a date pattern into tokens and renders each token for a given date, next to the Gregorian
 * calendar helpers the date picker edits by. ParseDateFormat walks the pattern once, grouping runs
 * of d, M or y into field tokens and merging all other text, quoted or not, into literal tokens.
 * FormatDateToken then maps one token and a SYSTEMTIME to text through the name tables. The
 * calendar functions share no state.
 */
#include "platform/controls/DateFormat.h"

namespace platform {
namespace {

const char16_t* const kMonths[12] = {u"January",   u"February", u"March",    u"April",
                                     u"May",       u"June",     u"July",     u"August",
                                     u"September", u"October",  u"November", u"December"};
const char16_t* const kDays[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                  u"Thursday", u"Friday", u"Saturday"};

// Decimal digits of a non-negative value, left-padded with zeros to at least `digits` and never
// cut: Number(7, 2) gives "07", Number(2024, 2) gives "2024".
std::u16string Number(int value, int digits) {
    std::u16string s;
    do {
        s.insert(s.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value > 0);
    while (static_cast<int>(s.size()) < digits)
        s.insert(s.begin(), u'0');
    return s;
}

}  // namespace

std::vector<DateToken> ParseDateFormat(std::u16string_view f) {
    std::vector<DateToken> out;
    // Appends to the last token when it is already a literal, so neighbouring plain characters and
    // quoted runs form one Literal token.
    auto literal = [&](char16_t c) {
        if (out.empty() || out.back().kind != DateToken::Literal)
            out.push_back({});
        out.back().literal += c;
    };
    for (size_t i = 0; i < f.size();) {
        const char16_t c = f[i];
        if (c == u'\'') {
            size_t j = i + 1;
            for (; j < f.size() && f[j] != u'\''; ++j)
                literal(f[j]);
            // An empty quote pair stands for one quote character; an unterminated quote takes the
            // rest of the pattern, and i then steps past the end.
            if (j == i + 1 && j < f.size())
                literal(u'\'');  // '' is a quote
            i = j + 1;
            continue;
        }
        if (c == u'd' || c == u'M' || c == u'y') {
            size_t j = i;
            while (j < f.size() && f[j] == c)
                ++j;
            DateToken t;
            t.width = static_cast<int>(j - i);
            t.kind = c == u'M'   ? DateToken::Month
                     : c == u'y' ? DateToken::Year
                                 : (t.width >= 3 ? DateToken::Weekday : DateToken::Day);
            out.push_back(t);
            i = j;
            continue;
        }
        literal(c);
        ++i;
    }
    return out;
}

std::u16string FormatDateToken(const DateToken& t, const SYSTEMTIME& d) {
    switch (t.kind) {
        case DateToken::Literal:
            return t.literal;
        case DateToken::Day:
            return Number(d.wDay, t.width);
        case DateToken::Weekday: {
            std::u16string name = kDays[DayOfWeek(d.wYear, d.wMonth, d.wDay)];
            return t.width == 3 ? name.substr(0, 3) : name;
        }
        case DateToken::Month: {
            if (t.width <= 2)
                return Number(d.wMonth, t.width);
            std::u16string name = kMonths[(d.wMonth + 11) % 12];
            return t.width == 3 ? name.substr(0, 3) : name;
        }
        case DateToken::Year:
            // One or two y letters give the last two digits (2024 gives "24"); three or more give
            // at least four digits.
            return t.width <= 2 ? Number(d.wYear % 100, 2) : Number(d.wYear, 4);
    }
    return {};
}

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

int DayOfWeek(int y, int m, int d) {
    // Per-month offsets with January and February counted in the previous year; for 1 March 2024,
    // y stays 2024 and (2024 + 506 - 20 + 5 + 2 + 1) % 7 = 2518 % 7 = 5, a Friday.
    static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3)
        y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + offsets[(m + 11) % 12] + d) % 7;
}

bool IsValidDate(const SYSTEMTIME& d) {
    return d.wYear >= 1601 && d.wYear <= 9999 && d.wMonth >= 1 && d.wMonth <= 12 && d.wDay >= 1 &&
           d.wDay <= DaysInMonth(d.wYear, d.wMonth);
}

}  // namespace platform
