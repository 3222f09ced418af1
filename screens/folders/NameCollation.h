// The order in which the user sees folders, cards and card types: the
// collation of a locale, letter case ignored ("Äpfel" next to "Apfel",
// "Émile" before "Zulu").
#pragma once

#include "model/NameOrder.h"

// The collation of the locale with this tag ("de-DE"); an unknown tag gets
// the common root collation, and empty when no collator can be made.
NameOrder LocaleNameOrder(const char* tag);
// The collation of the device's locale.
NameOrder DeviceNameOrder();
