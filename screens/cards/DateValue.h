// A calendar date as the card fields hold it: parsed from text in the user
// locale's day/month/year order and written in the system's short-date
// format, or as `yyyy-mm-dd` in a safe that keeps dates so
// (model/DateText.h). All three parts are 0 when the value is cleared.
#pragma once

#include <string>

#include "platform/Types.h"

class DateValue {
public:
    int year = 0;   // four digits
    int month = 0;  // 1 … 12
    int day = 0;    // 1 … 31

    void Clear() { year = month = day = 0; }
    bool IsCleared() const { return year == 0 && month == 0 && day == 0; }

    // The device's local date.
    void Today();
    // Reads three numbers separated by anything that is not a digit, in the
    // user locale's order; two-digit years as datetext::FullYear reads
    // them (below 40 are 20xx, 40 … 99 are 19xx). Fewer than three numbers (or a null text) leave
    // the date as it was.
    void FromText(LPCTSTR text);
    // Formats into `buffer` (capacity characters with the terminator) in
    // the system locale's short-date pattern; false when nothing could be
    // written (an impossible date, a buffer too small).
    bool ToText(LPTSTR buffer, int capacity) const;
    // The value a date field stores: `yyyy-mm-dd` with canonical dates,
    // else ToText's text; empty for an impossible date.
    std::u16string StoredText(bool canonicalDates) const;

    void FromSystemTime(const SYSTEMTIME& time);
    SYSTEMTIME ToSystemTime() const;  // members other than the date are 0
};

// True when the card screens' safe (cards::Folders()) keeps date values as
// `yyyy-mm-dd`.
bool CanonicalDates();
