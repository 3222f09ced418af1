// What the user sees of a field's value and of a card's title. A date
// field of a safe that keeps dates as `yyyy-mm-dd` (format 3) shows its
// value in the locale's pattern (model/DateText.h); every other value, and
// every value of a format-2 safe, is shown as it is stored. Secrets are
// listed as a fixed mask (the same whatever their length) until the user
// asks to see one.
#pragma once

#include <string>

class Card;
class Field;
class SafeDatabase;

// True for a safe whose date fields hold `yyyy-mm-dd`; false for a format-2
// safe and without one (null).
bool KeepsCanonicalDates(const SafeDatabase* safe);

// What a masked value shows instead: six dots, drawn as text.
inline constexpr char16_t kMaskedValue[] = u"\u2022\u2022\u2022\u2022\u2022\u2022";

std::u16string ShownFieldValue(const Field& field, bool canonicalDates);
// True for a secret (type 4) not marked "show this value always", and for
// every one-time code seed (type 5), whose link is never listed.
bool IsMaskedField(const Field& field);
// The value as lists show it: kMaskedValue for a masked field, else
// ShownFieldValue.
std::u16string ListedFieldValue(const Field& field, bool canonicalDates);
// The first value that is not empty, as lists show it (Card::Title picks
// the same field; a masked one shows the mask).
std::u16string ShownTitle(const Card& card, bool canonicalDates);
