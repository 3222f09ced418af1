// Case-insensitive ordering of UTF-16 texts for sorting folders and cards.
// Folds the upper-case letters of Latin (ASCII, Latin-1, Latin Extended-A),
// Greek and Cyrillic; other code units compare by value.
#pragma once

#include <string_view>

char16_t FoldCase(char16_t c);
// <0, 0 or >0 like a three-way comparison of the folded texts.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
