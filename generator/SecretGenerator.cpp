/*
 * Turns a Rule into a drawn secret and into its strength in bits, and CheckRule gates both, so
 * neither RuleBits nor Generate works on a rule it refuses. For characters, CharacterClasses
 * builds each chosen class, DrawCharacters draws from their union and redraws the whole value
 * until every class appears, and ClassRuleBits counts exactly the strings that draw can accept.
 * Passphrases pick words from a WordList by random index, and PINs use the same class draw with
 * one class of ten digits.
 */
#include "generator/SecretGenerator.h"

#include <sodium.h>

#include <cmath>
#include <cstdint>

#include "generator/WordList.h"

namespace generator {

namespace {

bool IsLookAlike(char16_t c) {
    for (const char16_t* p = kLookAlikes; *p; ++p)
        if (*p == c)
            return true;
    return false;
}

// Every code unit from first to last inclusive, with look-alikes skipped when asked; with
// noLookAlikes, a to z gives 25 characters, A to Z gives 24 and 0 to 9 gives eight.
std::u16string Range(char16_t first, char16_t last, bool noLookAlikes) {
    std::u16string out;
    for (char16_t c = first; c <= last; ++c)
        if (!noLookAlikes || !IsLookAlike(c))
            out += c;
    return out;
}

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsLetter(char16_t c) {
    // Letters of any script in the Basic Multilingual Plane, roughly: enough
    // to keep words apart from a separator.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           (c >= 0x00C0 && c != 0x00D7 && c != 0x00F7 && c < 0x2000);
}

std::u16string CleanSymbols(const Rule& rule) {
    return CleanSymbolSet(rule.symbolSet, rule.noLookAlikes);
}

// Accepts one to kMaxSeparator code units with no letter (as IsLetter judges), no unit below
// U+0020 and no surrogate half: "-", " + " and "::" pass, but "" and "a" do not.
bool ValidSeparator(std::u16string_view separator) {
    if (separator.empty() || separator.size() > static_cast<size_t>(Limits::kMaxSeparator))
        return false;
    for (char16_t c : separator)
        if (IsLetter(c) || c < 0x20 || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    return true;
}

// log2 of the strings of `length` characters over the union of `sizes`
// that hold at least one character of every class:
//   sum over subsets S of (-1)^|S| (N - n_S)^length,
// taken as N^length times the sum of ((N - n_S) / N)^length so that no
// power overflows.
double ClassRuleBits(const std::vector<size_t>& sizes, int length) {
    // For sizes {26, 10} and length 4 the total is 36, and the four subsets give 1 - (10/36)^4 -
    // (26/36)^4 + 0 ≈ 0.722. The result is 4 * log2(36) + log2(0.722) ≈ 20.21, which is log2 of
    // 36^4 - 10^4 - 26^4 = 1212640.
    size_t total = 0;
    for (size_t n : sizes)
        total += n;
    const double n = static_cast<double>(total);
    long double share = 0;
    // Each set bit of `subset` marks one class left out, and an odd count of them subtracts the
    // term; the subset of all classes leaves 0, whose power is 0.
    for (uint32_t subset = 0; subset < (1u << sizes.size()); ++subset) {
        size_t left = total;
        int members = 0;
        for (size_t k = 0; k < sizes.size(); ++k)
            if (subset & (1u << k)) {
                left -= sizes[k];
                ++members;
            }
        const long double term = std::pow(static_cast<long double>(left) / n, length);
        share += (members % 2) ? -term : term;
    }
    return length * std::log2(n) + static_cast<double>(std::log2(share));
}

// randombytes_uniform gives an index below the size without modulo bias. CharacterClasses keeps
// the classes disjoint and free of repeats, so each character of the pool is equally likely.
char16_t Draw(std::u16string_view from) {
    return from[randombytes_uniform(static_cast<uint32_t>(from.size()))];
}

// A draw that misses a class is thrown away whole rather than patched, which keeps every accepted
// string equally likely. The expected number of draws is 1 over the share ClassRuleBits sums,
// about 1.4 in its 20.21-bit example. With kMinLength 4 and at most four classes, an acceptable
// draw always exists.
void DrawCharacters(const std::vector<std::u16string>& classes, int length,
                    secure::SecretText* out) {
    std::u16string pool;
    for (const auto& c : classes)
        pool += c;
    secure::SecretText value;
    for (;;) {
        DrawUniform(pool, static_cast<size_t>(length), &value);
        bool every = true;
        for (const auto& c : classes)
            every = every && value.find_first_of(c) != secure::SecretText::npos;
        if (every)
            break;
    }
    *out = std::move(value);
}

}  // namespace

void DrawUniform(std::u16string_view pool, size_t count, secure::SecretText* out) {
    out->clear();
    out->reserve(count);
    for (size_t i = 0; i < count; ++i)
        *out += Draw(pool);
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == 0x00A0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

std::u16string CleanSymbolSet(std::u16string_view typed, bool noLookAlikes,
                              std::u16string* dropped) {
    const std::u16string_view source = typed.empty() ? std::u16string_view(kAsciiSymbols) : typed;
    std::u16string out;
    if (dropped)
        dropped->clear();
    // A unit is kept only if it is none of these: a control, a surrogate half, a requested
    // look-alike, a blank, an ASCII letter or digit, a letter, or a repeat of a kept unit. For
    // u"!!a" the result is "!", and `dropped` becomes "!a".
    for (size_t i = 0; i < source.size(); ++i) {
        const char16_t c = source[i];
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        const bool lookAlike = noLookAlikes && IsLookAlike(c);
        if (!control && !surrogate && !lookAlike && !IsBlank(c) && !IsAsciiAlnum(c) &&
            !IsLetter(c) && out.find(c) == std::u16string::npos) {
            out += c;
            continue;
        }
        // With `dropped` given, a high surrogate followed by a low one is appended as one two-unit
        // piece, and i += units - 1 skips the low half.
        if (!dropped)
            continue;
        // A pair of surrogates is one character: it is reported whole.
        const size_t units = c >= 0xD800 && c <= 0xDBFF && i + 1 < source.size() &&
                                     source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF
                                 ? 2
                                 : 1;
        const std::u16string_view character = source.substr(i, units);
        if (dropped->find(character) == std::u16string::npos)
            dropped->append(character);
        i += units - 1;
    }
    return out;
}

std::vector<std::u16string> CharacterClasses(const Rule& rule) {
    std::vector<std::u16string> classes;
    if (rule.lower)
        classes.push_back(Range(u'a', u'z', rule.noLookAlikes));
    if (rule.upper)
        classes.push_back(Range(u'A', u'Z', rule.noLookAlikes));
    if (rule.digits)
        classes.push_back(Range(u'0', u'9', rule.noLookAlikes));
    if (rule.symbols)
        classes.push_back(CleanSymbols(rule));
    std::erase_if(classes, [](const std::u16string& c) { return c.empty(); });
    return classes;
}

// Only the settings of the rule's own mode are checked, so the others may hold anything. A mode
// outside the enum falls past the switch and is refused as kNoClass.
RuleError CheckRule(const Rule& rule, const WordList* words) {
    switch (rule.mode) {
        case Mode::kCharacters:
            if (rule.length < Limits::kMinLength || rule.length > Limits::kMaxLength)
                return RuleError::kLength;
            // A chosen class that cleans down to nothing cannot be satisfied.
            if ((rule.symbols && CleanSymbols(rule).empty()) || CharacterClasses(rule).empty())
                return RuleError::kNoClass;
            return RuleError::kNone;
        case Mode::kPassphrase:
            if (rule.words < Limits::kMinWords || rule.words > Limits::kMaxWords)
                return RuleError::kWords;
            if (!ValidSeparator(rule.separator))
                return RuleError::kSeparator;
            if (!words || words->Size() < WordList::kMinWords)
                return RuleError::kNoWordList;
            return RuleError::kNone;
        case Mode::kPin:
            if (rule.pinLength < Limits::kMinPin || rule.pinLength > Limits::kMaxPin)
                return RuleError::kPinLength;
            return RuleError::kNone;
    }
    return RuleError::kNoClass;
}

double RuleBits(const Rule& rule, const WordList* words) {
    if (CheckRule(rule, words) != RuleError::kNone)
        return 0;
    switch (rule.mode) {
        case Mode::kCharacters: {
            std::vector<size_t> sizes;
            for (const auto& c : CharacterClasses(rule))
                sizes.push_back(c.size());
            return ClassRuleBits(sizes, rule.length);
        }
        case Mode::kPassphrase:
            return rule.words * std::log2(static_cast<double>(words->Size()));
        case Mode::kPin:
            return rule.pinLength * std::log2(10.0);
    }
    return 0;
}

bool Generate(const Rule& rule, const WordList* words, secure::SecretText* out) {
    if (CheckRule(rule, words) != RuleError::kNone)
        return false;
    switch (rule.mode) {
        case Mode::kCharacters:
            DrawCharacters(CharacterClasses(rule), rule.length, out);
            return true;
        case Mode::kPin:
            DrawCharacters({u"0123456789"}, rule.pinLength, out);
            return true;
        // Words are drawn with replacement, so a word can occur twice; the separator goes only
        // between words.
        case Mode::kPassphrase: {
            secure::SecretText value;
            for (int i = 0; i < rule.words; ++i) {
                if (i > 0)
                    value += rule.separator;
                const std::u16string& word =
                    words->At(randombytes_uniform(static_cast<uint32_t>(words->Size())));
                const size_t start = value.size();
                value += word;
                // Capitals change only the first code unit of a word. Units a to z, and U+00E0 to
                // U+00FE except U+00F7, move down by 0x20 (U+00E9 becomes U+00C9); any other first
                // unit stays as it is.
                if (rule.capitals && value[start] >= u'a' && value[start] <= u'z')
                    value[start] = static_cast<char16_t>(value[start] - u'a' + u'A');
                else if (rule.capitals && value[start] >= 0x00E0 && value[start] <= 0x00FE &&
                         value[start] != 0x00F7)
                    value[start] = static_cast<char16_t>(value[start] - 0x20);
            }
            *out = std::move(value);
            return true;
        }
    }
    return false;
}

}  // namespace generator
