/*
 * Keeps the secrets the user chose to show and writes each field's row of the card view from them.
 * FillFieldRow tries the one-time code first, then shows the value either in clear or masked,
 * going by ShownSecrets and the field's masking. SecrecyAfter works out the type and flags that a
 * hide or show-always action leaves a field with.
 */
#include "screens/cards/SecretRows.h"

#include <algorithm>
#include <string>

#include "localization/Localizer.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/ShownValue.h"
#include "screens/cards/CardFieldList.h"
#include "screens/cards/HistoryTexts.h"
#include "screens/cards/OneTimeCode.h"
#include "secure/Wipe.h"

namespace cards {

bool ShownSecrets::Has(const Field* field) const {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// Only secret fields toggle: a shown one is always removed; a hidden one is added only while it is
// masked.
bool ShownSecrets::Toggle(const Field* field) {
    if (!field || field->Type() != kFieldSecret)
        return false;
    if (Has(field))
        std::erase(fields, field);
    else if (IsMaskedField(*field))
        fields.push_back(field);
    else
        return false;
    return true;
}

void ShownSecrets::KeepOnly(const Card& card) {
    // Pointers are matched by identity against the card's fields; any field the card no longer
    // holds is dropped.
    std::erase_if(fields, [&](const Field* f) {
        for (size_t i = 0; i < card.FieldCount(); ++i)
            if (card.FieldAt(i) == f)
                return false;
        return true;
    });
}

void FillFieldRow(CardFieldList& list, int row, const Field& field, bool canonicalDates,
                  int64_t utcSeconds, const ShownSecrets& shown) {
    // The row's kind first: a code's row is measured taller.
    ShownCode code;
    // A seed that CodeAt rejects falls through and is shown like an ordinary field.
    if (field.Type() == kFieldOtpSeed && CodeAt(field.Value(), utcSeconds, &code)) {
        list.SetCodeRow(row, code.secondsLeft);
        list.SetItemTexts(row, field.Name().c_str(), code.grouped.c_str());
        return;
    }
    // -1 makes the row an ordinary one again, undoing a code row left from an earlier fill.
    list.SetCodeRow(row, -1);
    const bool masked = !shown.Has(&field) && IsMaskedField(field);
    std::u16string value =
        masked ? ListedFieldValue(field, canonicalDates) : ShownFieldValue(field, canonicalDates);
    // A hidden secret tells when it last changed, so that an old password
    // is seen for what it is without showing it.
    if (masked && field.Type() == kFieldSecret && !field.LastChange().IsNever())
        value += u" \u00b7 " +
                 AppLocalizer().TextWith("IDS_SECRET_CHANGED", StampDate(field.LastChange()));
    list.SetItemTexts(row, field.Name().c_str(), value.c_str());
    // The copy of the value is wiped once the list holds its text.
    secure::WipeString(value);
}

Secrecy SecrecyAfter(uint16_t type, const FieldAttributes& attributes, bool hide) {
    Secrecy after{type, attributes};
    // Show always only sets the flag; the type stays as it was.
    if (!hide) {
        after.attributes.flags |= FieldAttributes::kShowAlways;
        return after;
    }
    after.attributes.flags &= static_cast<uint8_t>(~FieldAttributes::kShowAlways);
    // Hide clears the flag and turns the field into a secret, and a number keeps digit input; a
    // field that is already a secret only loses the flag.
    if (type != kFieldSecret) {
        after.type = kFieldSecret;
        if (type == kFieldNumber)
            after.attributes.input = InputMode::kDigits;
    }
    return after;
}

}  // namespace cards
