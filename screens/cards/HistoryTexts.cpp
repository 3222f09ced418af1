/*
 * Turns history stamps and changes into display text. Each stamp's UTC milliseconds become local
 * seconds, which are split into a day number and a time of day by floor division and converted to
 * a calendar date. Each change becomes a phrase named after its field, and a version joins its
 * phrases with a middle dot.
 */
#include "screens/cards/HistoryTexts.h"

#include <cstdio>

#include "localization/Localizer.h"
#include "model/DateText.h"
#include "platform/system/TimeZone.h"

namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

// Days since 1970-01-01 to a calendar date (proleptic Gregorian).
datetext::CalendarDate DateOfDay(int64_t days) {
    // Worked case: day 0 gives era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and mp 10.
    // That yields day 1, month 1 and year 369 + 1600 + 1 = 1970. The year count here starts in
    // March, which is why January and February add one to the year.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    datetext::CalendarDate date;
    date.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

int64_t LocalSeconds(const Stamp& stamp) {
    return platform::UtcToLocalSeconds(static_cast<int64_t>(stamp.Millis() / 1000));
}

// This rounds toward negative infinity, so times before 1970 fall on the right day: FloorDiv(-1,
// 86400) is -1, whereas plain division gives 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// The note has no field name of its own. A field whose earlier name was empty gets a generic
// label.
std::u16string NameOf(const HistoryChange& change) {
    if (change.fieldId == FieldState::kNoteId)
        return AppLocalizer().Text("IDS_NOTE");
    if (!change.earlier.name.empty())
        return change.earlier.name;
    return AppLocalizer().Text("IDS_HISTORY_FIELD");
}

}  // namespace

// A stamp marked never gives empty text rather than a date.
std::u16string StampDate(const Stamp& stamp) {
    if (stamp.IsNever())
        return {};
    return datetext::WriteLocaleDate(DateOfDay(FloorDiv(LocalSeconds(stamp), kSecondsPerDay)));
}

std::u16string StampDateTime(const Stamp& stamp) {
    if (stamp.IsNever())
        return {};
    const int64_t seconds = LocalSeconds(stamp);
    // The time of day is always between 0 and 86399: -1 second gives 86399, which reads 23:59 on
    // the previous day.
    const int64_t ofDay = seconds - FloorDiv(seconds, kSecondsPerDay) * kSecondsPerDay;
    char time[8];
    std::snprintf(time, sizeof time, " %02d:%02d", static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay / 60 % 60));
    // " %02d:%02d" writes exactly 6 characters, since hours stay below 24, so only those 6 bytes
    // are widened and appended.
    return StampDate(stamp) + std::u16string(time, time + 6);
}

std::u16string ChangeText(const HistoryChange& change) {
    switch (change.what) {
        case ChangeKind::kName:
            return AppLocalizer().TextWith("IDS_HISTORY_RENAMED", NameOf(change));
        case ChangeKind::kAdded:
            return AppLocalizer().TextWith("IDS_HISTORY_ADDED", NameOf(change));
        case ChangeKind::kRemoved:
            return AppLocalizer().TextWith("IDS_HISTORY_REMOVED", NameOf(change));
        case ChangeKind::kPosition:
            return AppLocalizer().Text("IDS_HISTORY_ORDER");
        case ChangeKind::kIcon:
            return AppLocalizer().Text("IDS_HISTORY_ICON");
        case ChangeKind::kFolder:
            return AppLocalizer().Text("IDS_HISTORY_MOVED");
        // Value, type and attribute changes share the generic "changed" phrase below.
        case ChangeKind::kValue:
        case ChangeKind::kType:
        case ChangeKind::kAttributes:
            break;
    }
    return AppLocalizer().TextWith("IDS_HISTORY_CHANGED", NameOf(change));
}

// A version with no changes yields empty text.
std::u16string VersionText(const HistoryVersion& version) {
    std::u16string text;
    for (const HistoryChange& change : version.changes) {
        // The separator that tells a list of names in a row.
        if (!text.empty())
            text += u" \u00B7 ";
        text += ChangeText(change);
    }
    return text;
}
