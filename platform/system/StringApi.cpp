/*
 * Case folding for UTF-16 code units, one unit at a time, and the string routines built on it:
 * comparison, length, decimal parsing and in-place case change. FoldToLower and FoldToUpper map
 * the two letters of each case pair in the covered ranges to each other; lstrcmpi, CharLower and
 * CharUpper apply them unit by unit and leave units outside those ranges as they are.
 */
#include "platform/system/StringApi.h"

#include <climits>

namespace platform {

char16_t FoldToLower(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 32);
    if (c < 0xC0)
        return c;
    // Latin-1 capitals lie 32 below their lower forms, e.g. 0xC9 becomes 0xE9; 0xD7 is excluded
    // from the range and stays as it is.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    // 0x0178 is the one capital here whose lower form lies back in Latin-1 (0xFF), so it needs its
    // own case.
    if (c == 0x0178)
        return 0xFF;
    if (c >= 0x0100 && c <= 0x017F) {
        // Pairs: upper case on even code points, except 0x0130-0x0138 and 0x0139-0x0148 (odd
        // upper).
        if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E))
            return c % 2 ? static_cast<char16_t>(c + 1) : c;
        if (c == 0x0130 || c == 0x0131 || c == 0x0138 || c == 0x0149 || c == 0x017F)
            return c;
        // Even-upper pairs: 0x0100 becomes 0x0101, while an odd input such as 0x0101 is already
        // lower and is returned unchanged.
        return c % 2 ? c : static_cast<char16_t>(c + 1);
    }
    if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2)
        return static_cast<char16_t>(c + 32);
    // Cyrillic capitals 0x0410-0x042F lie 32 below their lower forms and those in 0x0400-0x040F
    // lie 80 below, e.g. 0x0401 becomes 0x0451.
    if (c >= 0x0410 && c <= 0x042F)
        return static_cast<char16_t>(c + 32);
    if (c >= 0x0400 && c <= 0x040F)
        return static_cast<char16_t>(c + 80);
    return c;
}

char16_t FoldToUpper(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 32);
    if (c < 0xE0)
        return c;
    if (c == 0xFF)
        return 0x0178;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x0100 && c <= 0x017F) {
        if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E))
            return c % 2 ? c : static_cast<char16_t>(c - 1);
        if (c == 0x0130 || c == 0x0131 || c == 0x0138 || c == 0x0149 || c == 0x017F)
            return c;
        return c % 2 ? static_cast<char16_t>(c - 1) : c;
    }
    if (c >= 0x03B1 && c <= 0x03CB && c != 0x03C2)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x0430 && c <= 0x044F)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x0450 && c <= 0x045F)
        return static_cast<char16_t>(c - 80);
    return c;
}

}  // namespace platform

int lstrcmpi(LPCTSTR a, LPCTSTR b) {
    // Two nulls compare equal; a single null is less than any string, even an empty one.
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        const char16_t x = platform::FoldToLower(*a), y = platform::FoldToLower(*b);
        if (x != y)
            return x < y ? -1 : 1;
        // Reached only when both units folded to the same value, so a zero here means both strings
        // ended together.
        if (!x)
            return 0;
    }
}

int lstrcmp(LPCTSTR a, LPCTSTR b) {
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (!*a)
            return 0;
    }
}

int lstrlen(LPCTSTR text) {
    int n = 0;
    while (text && text[n])
        ++n;
    return n;
}

int _wtoi(LPCTSTR text) {
    if (!text)
        return 0;
    // Skips space and the characters tab through carriage return.
    while (*text == u' ' || (*text >= u'\t' && *text <= u'\r'))
        ++text;
    bool negative = false;
    if (*text == u'+' || *text == u'-')
        negative = *text++ == u'-';
    long long value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        value = value * 10 + (*text - u'0');
        // Capping at INT_MAX+1 keeps the long long from overflowing on long digit runs and still
        // lets "-2147483648" come out as INT_MIN exactly, while "99999999999" ends as INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

LPTSTR CharLower(LPTSTR text) {
    // Stops at the terminator; a null pointer changes nothing and is returned as is.
    for (LPTSTR p = text; p && *p; ++p)
        *p = platform::FoldToLower(*p);
    return text;
}

LPTSTR CharUpper(LPTSTR text) {
    for (LPTSTR p = text; p && *p; ++p)
        *p = platform::FoldToUpper(*p);
    return text;
}
