// How the card view's rows show secrets and one-time codes: the secrets the
// user has shown for now, what a field's row holds, and what "Hide this
// value" and "Show this value always" make of a field.
#pragma once

#include <cstdint>
#include <vector>

#include "model/FieldAttributes.h"

class Card;
class CardFieldList;
class Field;

namespace cards {

// The secrets shown until the card is left or the safe locks. Fields are
// compared, never followed.
class ShownSecrets {
public:
    bool Has(const Field* field) const;
    // Shows a masked secret (type 4) or masks a shown one again; false (and
    // nothing changes) for any other field.
    bool Toggle(const Field* field);
    // Forgets the fields the card no longer holds.
    void KeepOnly(const Card& card);
    void Clear() { fields.clear(); }

private:
    std::vector<const Field*> fields;
};

// Row `row` of `list` for `field`: its name over its value as shown (in
// clear when `shown` has it), the mask with the date the secret last
// changed ("•••••• · changed 12/3/2026"), or a one-time code in large digits
// with its seconds left at utcSeconds.
void FillFieldRow(CardFieldList& list, int row, const Field& field, bool canonicalDates,
                  int64_t utcSeconds, const ShownSecrets& shown);

// A field's type and attributes after "Hide this value" (hide: a secret,
// a number still typed as digits) or "Show this value always".
struct Secrecy {
    uint16_t type = 0;
    FieldAttributes attributes;
};
Secrecy SecrecyAfter(uint16_t type, const FieldAttributes& attributes, bool hide);

}  // namespace cards
