// What the generator screen says of a symbol set, in the current language.
#pragma once

#include <string>
#include <string_view>

// The set as its row shows it: "all 32" for the default (empty) set, "all
// but" the missing ones for a set of at least half the ASCII symbols and
// nothing else, otherwise the set itself.
std::u16string SymbolSetShown(std::u16string_view set);

// Characters left out of a typed set, one after another with a blank
// between, a blank itself named by its word ("space").
std::u16string LeftOutShown(std::u16string_view dropped);
