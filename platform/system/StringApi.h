// The platform's string helpers the program's code calls on UTF-16 text.
// Case folding covers ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic,
// the scripts of the shipped languages.
#pragma once

#include "platform/Types.h"

// <0, 0, >0 as the texts compare after folding case; null sorts first.
int lstrcmpi(LPCTSTR a, LPCTSTR b);
int lstrcmp(LPCTSTR a, LPCTSTR b);
int lstrlen(LPCTSTR text);
// Leading white space, an optional sign, digits; 0 when there are none.
// Values beyond the int range are clamped.
int _wtoi(LPCTSTR text);
// In place; returns `text`.
LPTSTR CharLower(LPTSTR text);
LPTSTR CharUpper(LPTSTR text);

namespace platform {
char16_t FoldToLower(char16_t c);
char16_t FoldToUpper(char16_t c);
}  // namespace platform
