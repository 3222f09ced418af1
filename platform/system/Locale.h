// Locale data: language names, short-date patterns and orders, and the
// locale calls built on them. The device's default and user locale are both
// the configured one (ZAFORA_LOCALE, English (United States) by default).
// Names are given in English, the device's own language.
#pragma once

#include "platform/Types.h"

using LCID = DWORD;
using LANGID = WORD;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr DWORD LOCALE_ILANGUAGE = 0x0001;
constexpr DWORD LOCALE_SLANGUAGE = 0x0002;
constexpr DWORD LOCALE_SENGLANGUAGE = 0x1001;
constexpr DWORD LOCALE_SNATIVELANGNAME = 0x0004;
constexpr DWORD LOCALE_SDATE = 0x001D;
constexpr DWORD LOCALE_SSHORTDATE = 0x001F;
constexpr DWORD LOCALE_SLONGDATE = 0x0020;
constexpr DWORD LOCALE_IDATE = 0x0021;
constexpr DWORD DATE_SHORTDATE = 0x0001;
constexpr DWORD DATE_LONGDATE = 0x0002;

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultUILanguage();
LANGID GetSystemDefaultUILanguage();
// Characters written including the terminator; with capacity 0 the size
// needed. 0 for an unknown locale or type, or a buffer that is too small.
int GetLocaleInfo(LCID locale, DWORD type, LPTSTR buffer, int capacity);
// Formats `date` (null: today) with `format` or, when null, the locale's
// short or long date pattern. Pattern letters: d dd ddd dddd M MM MMM MMMM
// y yy yyyy; text in single quotes is copied. Same result rules as above;
// 0 for an impossible date.
int GetDateFormat(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCTSTR format, LPTSTR buffer,
                  int capacity);

namespace platform {

struct LocaleInfo {
    LCID id;
    const char* tag;       // "en-US"
    const char16_t* name;  // "English (United States)"
    const char16_t* nativeName;
    const char16_t* shortDate;  // "M/d/yyyy"
    const char16_t* longDate;
    int dateOrder;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
};

const LocaleInfo* FindLocale(LCID id);  // by locale id, or by language id alone
const LocaleInfo* FindLocaleByTag(const char* tag);
const LocaleInfo* CurrentLocale();

}  // namespace platform
