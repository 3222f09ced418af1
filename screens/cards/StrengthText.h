// A secret's strength as the screens show it: "Strength: 119 bits,
// excellent", in the interface language.
#pragma once

#include <string>

std::u16string StrengthText(double bits);
