/*
 * Trims the Unicode blanks listed in IsNameBlank from both ends of a typed name.
 */
#include "model/NameText.h"

bool IsNameBlank(char16_t c) {
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::u16string TrimName(std::u16string_view name) {
    size_t begin = 0, end = name.size();
    while (begin < end && IsNameBlank(name[begin]))
        ++begin;
    // Stops at begin, so a name made only of blanks becomes an empty string.
    while (end > begin && IsNameBlank(name[end - 1]))
        --end;
    return std::u16string(name.substr(begin, end - begin));
}
