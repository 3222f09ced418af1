/*
 * Builds the strength line from a bit count: the rounded number goes in for %1 of IDS_STRENGTH and
 * the localized strength word for %2.
 */
#include "screens/cards/StrengthText.h"

#include <cmath>
#include <string>

#include "generator/SecretStrength.h"
#include "localization/Localizer.h"

namespace {

const char* WordKey(generator::StrengthWord word) {
    switch (word) {
        case generator::StrengthWord::kPoor:
            return "IDS_STRENGTH_POOR";
        case generator::StrengthWord::kWeak:
            return "IDS_STRENGTH_WEAK";
        case generator::StrengthWord::kGood:
            return "IDS_STRENGTH_GOOD";
        case generator::StrengthWord::kExcellent:
            return "IDS_STRENGTH_EXCELLENT";
    }
    // Reached only by a value outside the four words, which is shown as poor.
    return "IDS_STRENGTH_POOR";
}

void Replace(std::u16string& text, std::u16string_view mark, const std::u16string& with) {
    const size_t at = text.find(mark);
    if (at != std::u16string::npos)
        text.replace(at, mark.size(), with);
}

}  // namespace

std::u16string StrengthText(double bits) {
    // Negative counts show as 0, and 118.6 shows as 119; the word is chosen from the unrounded
    // bits.
    const long rounded = std::lround(bits < 0 ? 0 : bits);
    const std::string digits = std::to_string(rounded);
    std::u16string text = AppLocalizer().Text("IDS_STRENGTH");
    // The digits are ASCII, so widening each char gives the same text.
    Replace(text, u"%1", std::u16string(digits.begin(), digits.end()));
    Replace(text, u"%2", AppLocalizer().Text(WordKey(generator::StrengthWordFor(bits))));
    return text;
}
