// What a generated secret may look like: one of three modes with its
// settings, and the bounds each setting must keep.
#pragma once

#include <string>

namespace generator {

enum class Mode { kCharacters, kPassphrase, kPin };

// The 32 ASCII punctuation characters, the default symbol set.
inline constexpr char16_t kAsciiSymbols[] = u"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
// Left out of every class on request: they are easily mistaken for each other.
inline constexpr char16_t kLookAlikes[] = u"0O1lI";

struct Limits {
    static constexpr int kMinLength = 4, kMaxLength = 128, kDefaultLength = 20;
    static constexpr int kMinWords = 3, kMaxWords = 20, kDefaultWords = 6;
    static constexpr int kMaxSeparator = 3;
    static constexpr int kMinPin = 4, kMaxPin = 12, kDefaultPin = 4;
};

struct Rule {
    Mode mode = Mode::kCharacters;

    // Characters: `length` drawn from the chosen classes, at least one of each.
    int length = Limits::kDefaultLength;
    bool lower = true, upper = true, digits = true, symbols = false;
    // The symbol class; empty means kAsciiSymbols. Letters and digits of any
    // script, blanks, control characters, surrogates and repeats are dropped
    // from it (CleanSymbolSet).
    std::u16string symbolSet;
    bool noLookAlikes = false;

    // Passphrase: `words` words of a word list, joined by `separator`
    // (1 to kMaxSeparator characters, no letters), each word capitalised on
    // request.
    int words = Limits::kDefaultWords;
    std::u16string separator = u"-";
    bool capitals = false;

    // PIN: `pinLength` digits.
    int pinLength = Limits::kDefaultPin;
};

// Why a rule cannot be used; kNone when it can.
enum class RuleError {
    kNone,
    kLength,      // characters: length outside kMinLength..kMaxLength
    kNoClass,     // characters: no class chosen, or only an empty symbol set
    kWords,       // passphrase: words outside kMinWords..kMaxWords
    kSeparator,   // passphrase: separator empty, too long or holding a letter
    kNoWordList,  // passphrase: no word list (or one of fewer than two words)
    kPinLength,   // PIN: outside kMinPin..kMaxPin
};

}  // namespace generator
