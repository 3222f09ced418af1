/*
 * Answers the device's locale queries from a fixed table. Resolve maps the default locale ids, or
 * 0, to the locale tag in the current device configuration, and any other id to a table entry.
 * GetLocaleInfo and GetDateFormat build their text and hand it to CopyOut, which follows the
 * size-query protocol: capacity 0 returns the needed length including the terminator. Month and
 * day names are the same English names for every locale, and only the patterns and ordering vary.
 */
#include "platform/system/Locale.h"

#include <strings.h>
#include <cstring>
#include <string>

#include "platform/Messages.h"
#include "platform/system/Clock.h"
#include "platform/system/DeviceConfig.h"
#include "platform/system/ErrorState.h"

namespace platform {

namespace {

// One entry per supported locale. Its last field is the order digit that LOCALE_IDATE reports, and
// it follows the short date pattern: 0 for month first ("M/d/yyyy"), 1 for day first
// ("dd/MM/yyyy"), 2 for year first ("yyyy-MM-dd"). The first entry is the fallback used by
// CurrentLocale.
const LocaleInfo kLocales[] = {
    {0x0409, "en-US", u"English (United States)", u"English (United States)", u"M/d/yyyy",
     u"dddd, MMMM dd, yyyy", 0},
    {0x0809, "en-GB", u"English (United Kingdom)", u"English (United Kingdom)", u"dd/MM/yyyy",
     u"dd MMMM yyyy", 1},
    {0x0407, "de-DE", u"German (Germany)", u"Deutsch (Deutschland)", u"dd.MM.yyyy",
     u"dddd, d. MMMM yyyy", 1},
    {0x040C, "fr-FR", u"French (France)", u"fran\u00E7ais (France)", u"dd/MM/yyyy",
     u"dddd d MMMM yyyy", 1},
    {0x0C0A, "es-ES", u"Spanish (Spain)", u"espa\u00F1ol (Espa\u00F1a)", u"dd/MM/yyyy",
     u"dddd, dd' de 'MMMM' de 'yyyy", 1},
    {0x0419, "ru-RU", u"Russian (Russia)",
     u"\u0440\u0443\u0441\u0441\u043A\u0438\u0439 (\u0420\u043E\u0441\u0441\u0438\u044F)",
     u"dd.MM.yyyy", u"d MMMM yyyy", 1},
    {0x0410, "it-IT", u"Italian (Italy)", u"italiano (Italia)", u"dd/MM/yyyy", u"dddd d MMMM yyyy",
     1},
    {0x0413, "nl-NL", u"Dutch (Netherlands)", u"Nederlands (Nederland)", u"d-M-yyyy",
     u"dddd d MMMM yyyy", 1},
    {0x0416, "pt-BR", u"Portuguese (Brazil)", u"portugu\u00EAs (Brasil)", u"dd/MM/yyyy",
     u"dddd, d' de 'MMMM' de 'yyyy", 1},
    {0x0415, "pl-PL", u"Polish (Poland)", u"polski (Polska)", u"yyyy-MM-dd", u"d MMMM yyyy", 2},
    {0x041D, "sv-SE", u"Swedish (Sweden)", u"svenska (Sverige)", u"yyyy-MM-dd",
     u"'den 'd MMMM yyyy", 2},
    {0x0411, "ja-JP", u"Japanese (Japan)", u"\u65E5\u672C\u8A9E (\u65E5\u672C)", u"yyyy/MM/dd",
     u"yyyy'\u5E74'M'\u6708'd'\u65E5'", 2},
    {0x0404, "zh-TW", u"Chinese (Taiwan)", u"\u4E2D\u6587(\u53F0\u7063)", u"yyyy/M/d",
     u"yyyy'\u5E74'M'\u6708'd'\u65E5'", 2},
    {0x0804, "zh-CN", u"Chinese (People's Republic of China)",
     u"\u4E2D\u6587(\u4E2D\u534E\u4EBA\u6C11\u5171\u548C\u56FD)", u"yyyy/M/d",
     u"yyyy'\u5E74'M'\u6708'd'\u65E5'", 2},
};

const char16_t* const kMonths[] = {u"January",   u"February", u"March",    u"April",
                                   u"May",       u"June",     u"July",     u"August",
                                   u"September", u"October",  u"November", u"December"};
const char16_t* const kDays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                 u"Thursday", u"Friday", u"Saturday"};

// Null means the id matched no table entry.
const LocaleInfo* Resolve(LCID locale) {
    if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0)
        return CurrentLocale();
    return FindLocale(locale);
}

// Needed counts the terminator, so "dd/MM/yyyy" needs 11. Capacity 0 only reports that number. A
// smaller buffer, or a null one, fails with ERROR_INSUFFICIENT_BUFFER and nothing is written.
int CopyOut(const std::u16string& text, LPTSTR buffer, int capacity) {
    const int needed = static_cast<int>(text.size()) + 1;
    if (capacity == 0)
        return needed;
    if (!buffer || capacity < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed) * sizeof(char16_t));
    return needed;
}

// Accepts years 1601 to 30827 only. Feb 29 is valid only in leap years: 2000 is leap, 1900 is not,
// since it is divisible by 100 but not 400.
bool ValidDate(const SYSTEMTIME& t) {
    static const int kLen[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1)
        return false;
    const bool leap = (t.wYear % 4 == 0 && t.wYear % 100 != 0) || t.wYear % 400 == 0;
    const int len = t.wMonth == 2 && !leap ? 28 : kLen[t.wMonth - 1];
    return t.wDay <= len;
}

// Left-pads with zeros up to width and never truncates: Number(7, 2) is "07", while Number(2024,
// 2) stays "2024".
std::u16string Number(int value, int width) {
    std::u16string s;
    const std::string digits = std::to_string(value);
    for (size_t i = digits.size(); i < static_cast<size_t>(width); ++i)
        s += u'0';
    for (char c : digits)
        s += static_cast<char16_t>(c);
    return s;
}

}  // namespace

const LocaleInfo* FindLocale(LCID id) {
    for (const auto& l : kLocales)
        if (l.id == id)
            return &l;
    // An id with no sort or sublanguage bits is a bare language, and it matches the first entry
    // with that language. 0x0009 finds 0x0409, and 0x0004 finds 0x0404 before 0x0804. 0x0C0A has
    // sublanguage bits set, so it is not treated as bare.
    for (const auto& l : kLocales)  // a bare language id: its first locale
        if ((l.id & 0x3FF) == (id & 0xFFFF) && (id & 0xFC00) == 0)
            return &l;
    return nullptr;
}

const LocaleInfo* FindLocaleByTag(const char* tag) {
    if (!tag)
        return nullptr;
    for (const auto& l : kLocales)
        if (!strcasecmp(l.tag, tag))
            return &l;
    return nullptr;
}

// The tag is compared without regard to case, so "EN-gb" finds en-GB. An unknown or empty tag
// falls back to the first table entry.
const LocaleInfo* CurrentLocale() {
    const LocaleInfo* l = FindLocaleByTag(CurrentDevice().locale.c_str());
    return l ? l : &kLocales[0];
}

}  // namespace platform

LCID GetUserDefaultLCID() {
    return platform::CurrentLocale()->id;
}
LCID GetSystemDefaultLCID() {
    return platform::CurrentLocale()->id;
}
// The LANGID forms are the same id cut to 16 bits.
LANGID GetUserDefaultLangID() {
    return static_cast<LANGID>(platform::CurrentLocale()->id);
}
LANGID GetSystemDefaultLangID() {
    return static_cast<LANGID>(platform::CurrentLocale()->id);
}
LANGID GetUserDefaultUILanguage() {
    return static_cast<LANGID>(platform::CurrentLocale()->id);
}
LANGID GetSystemDefaultUILanguage() {
    return static_cast<LANGID>(platform::CurrentLocale()->id);
}

int GetLocaleInfo(LCID locale, DWORD type, LPTSTR buffer, int capacity) {
    const platform::LocaleInfo* l = platform::Resolve(locale);
    if (!l || capacity < 0) {
        platform::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string text;
    switch (type) {
        case LOCALE_ILANGUAGE: {
            static const char16_t kHex[] = u"0123456789abcdef";
            // Four lowercase hex digits of the id, so 0x0C0A gives "0c0a".
            for (int shift = 12; shift >= 0; shift -= 4)
                text += kHex[(l->id >> shift) & 0xF];
            break;
        }
        case LOCALE_SLANGUAGE:
        case LOCALE_SENGLANGUAGE:
            text = l->name;
            break;
        case LOCALE_SNATIVELANGNAME:
            text = l->nativeName;
            break;
        case LOCALE_SSHORTDATE:
            text = l->shortDate;
            break;
        case LOCALE_SLONGDATE:
            text = l->longDate;
            break;
        // A single digit, '0' to '2'.
        case LOCALE_IDATE:
            text = static_cast<char16_t>(u'0' + l->dateOrder);
            break;
        // The separator is the first short-date character that is not d, M or y: "M/d/yyyy" gives
        // "/" and "dd.MM.yyyy" gives ".". A pattern with no such character gives an empty string,
        // for which CopyOut needs 1.
        case LOCALE_SDATE:
            for (const char16_t* p = l->shortDate; *p; ++p)
                if (*p != u'd' && *p != u'M' && *p != u'y') {
                    text = *p;
                    break;
                }
            break;
        default:
            platform::SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
    return platform::CopyOut(text, buffer, capacity);
}

int GetDateFormat(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCTSTR format, LPTSTR buffer,
                  int capacity) {
    const platform::LocaleInfo* l = platform::Resolve(locale);
    if (!l || capacity < 0) {
        platform::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SYSTEMTIME t;
    if (date) {
        t = *date;
    } else {
        platform::Clock::LocalTime(&t);
    }
    if (!platform::ValidDate(t)) {
        platform::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Day of the week from the date itself, whatever the caller put there.
    SYSTEMTIME norm;
    // A round trip through seconds recomputes the day of the week. norm is used only for the day
    // name, and the numbers come from t.
    platform::SecondsToSystemTime(platform::SystemTimeToSeconds(t), &norm);
    const std::u16string pattern =
        format ? format : ((flags & DATE_LONGDATE) ? l->longDate : l->shortDate);
    std::u16string out;
    for (size_t i = 0; i < pattern.size();) {
        const char16_t c = pattern[i];
        // Text between single quotes is copied literally without its quotes, so "dd' de 'MMMM"
        // gives "05 de March". An unclosed quote copies the rest of the pattern, and '' adds
        // nothing.
        if (c == u'\'') {
            const size_t end = pattern.find(u'\'', i + 1);
            out +=
                pattern.substr(i + 1, (end == std::u16string::npos ? pattern.size() : end) - i - 1);
            i = end == std::u16string::npos ? pattern.size() : end + 1;
            continue;
        }
        // Counts a run of the same letter. Its length chooses the form: for d and M, 1 is the bare
        // number, 2 is zero-padded, 3 is a three-letter name, and 4 or more is the full name.
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (c == u'd') {
            if (run == 1)
                out += platform::Number(t.wDay, 1);
            else if (run == 2)
                out += platform::Number(t.wDay, 2);
            else if (run == 3)
                out += std::u16string(platform::kDays[norm.wDayOfWeek]).substr(0, 3);
            else
                out += platform::kDays[norm.wDayOfWeek];
        } else if (c == u'M') {
            if (run == 1)
                out += platform::Number(t.wMonth, 1);
            else if (run == 2)
                out += platform::Number(t.wMonth, 2);
            else if (run == 3)
                out += std::u16string(platform::kMonths[t.wMonth - 1]).substr(0, 3);
            else
                out += platform::kMonths[t.wMonth - 1];
        } else if (c == u'y') {
            // y and yy give the year modulo 100, unpadded or padded: 2005 gives "5" or "05". Three
            // or more y give the full year.
            if (run <= 2)
                out += platform::Number(t.wYear % 100, run == 1 ? 1 : 2);
            else
                out += platform::Number(t.wYear, 4);
        } else {
            // Any other character, such as a separator, is copied as often as it repeats.
            out.append(run, c);
        }
        i += run;
    }
    return platform::CopyOut(out, buffer, capacity);
}
