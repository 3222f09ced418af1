/*
 * Turns a generator's symbol set, and the characters a rule left out, into text for the screens.
 */
#include "screens/cards/SymbolSetText.h"

#include "generator/GeneratorRule.h"
#include "generator/SecretGenerator.h"
#include "localization/Localizer.h"

using generator::IsBlank;

std::u16string SymbolSetShown(std::u16string_view set) {
    const std::u16string_view ascii = generator::kAsciiSymbols;
    // An empty set and the full ASCII symbol set are both named as all symbols.
    if (set.empty() || set == ascii)
        return AppLocalizer().Text("IDS_GEN_ALL_SYMBOLS");
    bool asciiOnly = true;
    for (char16_t c : set)
        asciiOnly = asciiOnly && ascii.find(c) != std::u16string_view::npos;
    // A set holding any character outside the ASCII symbols, or fewer than half of them, is shown
    // as it is; a larger set is named by the symbols it lacks.
    if (!asciiOnly || set.size() * 2 < ascii.size())
        return std::u16string(set);
    std::u16string missing;
    // The missing symbols keep the order of kAsciiSymbols.
    for (char16_t c : ascii)
        if (set.find(c) == std::u16string_view::npos)
            missing += c;
    return AppLocalizer().TextWith("IDS_GEN_ALL_BUT", missing);
}

std::u16string LeftOutShown(std::u16string_view dropped) {
    std::u16string shown;
    bool blankNamed = false;
    for (size_t i = 0; i < dropped.size(); ++i) {
        const char16_t c = dropped[i];
        // Control characters have no picture: they are simply left out.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (IsBlank(c) && blankNamed))
            continue;
        // The shown characters are separated by single spaces.
        if (!shown.empty())
            shown += u' ';
        if (IsBlank(c)) {
            shown += AppLocalizer().Text("IDS_GEN_SPACE");
            blankNamed = true;
        } else {
            shown += c;
            // The second half of a surrogate pair stays with the first.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < dropped.size())
                shown += dropped[++i];
        }
    }
    return shown;
}
