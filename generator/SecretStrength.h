// How strong a typed secret is: zxcvbn's estimate in bits, with the words of
// its context (the card's name, its folder's name, the card's other values)
// counted as known words, so that a password made of them is weak. zxcvbn
// knows English words, names and keyboard patterns best.
#pragma once

#include <string_view>
#include <vector>

namespace generator {

// "poor" below 40 bits, "weak" below 75, "good" below 100, "excellent" from 100.
enum class StrengthWord { kPoor, kWeak, kGood, kExcellent };

StrengthWord StrengthWordFor(double bits);

struct Strength {
    double bits = 0;
    StrengthWord word = StrengthWord::kPoor;
};

// `knownWords` are borrowed for the call. Each is passed whole and, when it
// holds blanks, word by word; pieces shorter than three characters are left
// out. Every UTF-8 copy made of the secret is wiped before the result.
Strength EstimateStrength(std::u16string_view secret,
                          const std::vector<std::u16string_view>& knownWords);

}  // namespace generator
