/*
 * Uses the program's comparison when one was given; otherwise falls back to CompareNoCase.
 */
#include "model/NameOrder.h"

#include "model/NoCaseCompare.h"

int CompareNames(const NameOrder& order, std::u16string_view a, std::u16string_view b) {
    return order ? order(a, b) : CompareNoCase(a, b);
}
