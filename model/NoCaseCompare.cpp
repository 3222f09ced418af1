/*
 * Folds the case of single UTF-16 code units by fixed offsets per script block, and compares texts
 * unit by unit after folding.
 */
#include "model/NoCaseCompare.h"

char16_t FoldCase(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    // Latin-1 capitals sit 32 below their small letters; 0xD7, the multiplication sign, is
    // skipped.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<char16_t>(c + 32);
    // In these Latin Extended-A runs, capitals and small letters alternate, so a capital folds to
    // the next code point.
    if (c >= 0x100 && c <= 0x137 && (c & 1) == 0)
        return static_cast<char16_t>(c + 1);
    if (c >= 0x139 && c <= 0x148 && (c & 1) == 1)
        return static_cast<char16_t>(c + 1);
    if (c >= 0x14A && c <= 0x177 && (c & 1) == 0)
        return static_cast<char16_t>(c + 1);
    // Capital Y with diaeresis folds to 0xFF, which lies outside its own block.
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x179 && c <= 0x17E && (c & 1) == 1)
        return static_cast<char16_t>(c + 1);
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 80);
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<char16_t>(c + 32);
    return c;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = FoldCase(a[i]);
        const char16_t y = FoldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // When one text is a prefix of the other, the shorter one sorts first: "ab" against "ABC"
    // gives -1.
    return a.size() < b.size() ? -1 : 1;
}
