// Drawing secrets by a Rule, with libsodium's randombytes_uniform as the
// only source of randomness, and the strength of the rule itself.
//
// A value is drawn uniformly over every value the rule allows: characters
// are drawn one by one from the union of the chosen classes, and the whole
// value is drawn again when a chosen class is missing from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "generator/GeneratorRule.h"
#include "secure/Wipe.h"

namespace generator {

class WordList;

// The characters of each chosen class, in order lower, upper, digits,
// symbols, with look-alikes and the symbol set cleaned as Rule says.
// Classes that end up empty are left out.
std::vector<std::u16string> CharacterClasses(const Rule& rule);

// The symbol class a typed set gives (an empty set: kAsciiSymbols): its
// characters in the order typed, without letters and digits (of any script),
// blanks, control characters, surrogates, repeats, and look-alikes when
// `noLookAlikes`. `dropped`, when given, receives what was left out, each
// character once in the order first typed (a surrogate pair whole).
std::u16string CleanSymbolSet(std::u16string_view typed, bool noLookAlikes,
                              std::u16string* dropped = nullptr);
// The blanks a symbol set drops: the space, the no-break space, the sized
// spaces and the ideographic space.
bool IsBlank(char16_t c);

// `words` is needed (borrowed, for the call only) in passphrase mode.
RuleError CheckRule(const Rule& rule, const WordList* words);

// log2 of the number of values the rule allows: for characters the count of
// strings with one of each chosen class, by inclusion and exclusion over the
// classes; words * log2(list size) for a passphrase; length * log2(10) for a
// PIN. 0 for a rule that CheckRule refuses.
double RuleBits(const Rule& rule, const WordList* words);

// A fresh value in `out`; false (and `out` untouched) when CheckRule
// refuses the rule.
bool Generate(const Rule& rule, const WordList* words, secure::SecretText* out);

// `count` characters, each drawn uniformly from `pool` (not empty) on its
// own, without the class rule: the draw that Generate repeats.
void DrawUniform(std::u16string_view pool, size_t count, secure::SecretText* out);

}  // namespace generator
