/*
 * Turns stored field values into what lists and titles show. In format-3 safes, date fields are
 * converted to the locale's pattern. Seed fields, and secrets not marked to show always, give the
 * fixed mask. A card's title is its first non-empty value.
 */
#include "model/ShownValue.h"

#include "model/Card.h"
#include "model/DateText.h"
#include "model/Field.h"
#include "model/SafeDatabase.h"

bool KeepsCanonicalDates(const SafeDatabase* safe) {
    return safe && safe->Format() >= 3;
}

std::u16string ShownFieldValue(const Field& field, bool canonicalDates) {
    if (canonicalDates && field.Type() == kFieldDate)
        return datetext::LocaleTextFromCanonical(field.Value());
    return field.Value();
}

bool IsMaskedField(const Field& field) {
    if (field.Type() == kFieldOtpSeed)
        return true;
    return field.Type() == kFieldSecret &&
           !(field.Attributes().flags & FieldAttributes::kShowAlways);
}

std::u16string ListedFieldValue(const Field& field, bool canonicalDates) {
    return IsMaskedField(field) ? std::u16string(kMaskedValue)
                                : ShownFieldValue(field, canonicalDates);
}

std::u16string ShownTitle(const Card& card, bool canonicalDates) {
    for (size_t i = 0; i < card.FieldCount(); ++i) {
        const Field* field = card.FieldAt(i);
        // Empty values are skipped even for masked fields, so a card whose values are all empty
        // gets an empty title.
        if (!field->Value().empty())
            return ListedFieldValue(*field, canonicalDates);
    }
    return {};
}
