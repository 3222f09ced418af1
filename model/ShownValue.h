// What the user sees of a field's value and of a card's title. A date
// field of a safe that keeps dates as `yyyy-mm-dd` (format 3) shows its
// value in the locale's pattern (model/DateText.h); every other value, and
// every value of a format-2 safe, is shown as it is stored.
#pragma once

#include <string>

class Card;
class Field;
class SafeDatabase;

// True for a safe whose date fields hold `yyyy-mm-dd`; false for a format-2
// safe and without one (null).
bool KeepsCanonicalDates(const SafeDatabase* safe);

std::u16string ShownFieldValue(const Field& field, bool canonicalDates);
// The first value that is not empty, shown (Card::Title picks the same field).
std::u16string ShownTitle(const Card& card, bool canonicalDates);
