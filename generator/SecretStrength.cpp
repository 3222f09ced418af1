/*
 * Estimates a secret's strength with zxcvbn, passing the context texts to it as a dictionary of
 * known words. Every text is turned into UTF-8 held in strings with the wiping allocator, and each
 * plain copy is wiped at once. The secret and the words are wiped again after ZxcvbnMatch, and the
 * bits are then mapped to a StrengthWord.
 */
#include "generator/SecretStrength.h"

#include <zxcvbn.h>

#include <string>

#include "platform/gfx/Utf.h"
#include "secure/Wipe.h"

namespace generator {

namespace {

constexpr size_t kMinKnownWord = 3;

using SecretUtf8 = std::basic_string<char, std::char_traits<char>, secure::WipingAllocator<char>>;

SecretUtf8 ToSecretUtf8(std::u16string_view text) {
    std::string plain = platform::Utf16ToUtf8(text);
    SecretUtf8 out(plain.begin(), plain.end());
    secure::WipeString(plain);
    return out;
}

void AddKnown(std::u16string_view text, std::vector<SecretUtf8>* known) {
    if (text.size() >= kMinKnownWord)
        known->push_back(ToSecretUtf8(text));
}

}  // namespace

StrengthWord StrengthWordFor(double bits) {
    if (bits < 40)
        return StrengthWord::kPoor;
    if (bits < 75)
        return StrengthWord::kWeak;
    if (bits < 100)
        return StrengthWord::kGood;
    return StrengthWord::kExcellent;
}

Strength EstimateStrength(std::u16string_view secret,
                          const std::vector<std::u16string_view>& knownWords) {
    Strength result;
    if (secret.empty())
        return result;
    // The known words hold card texts: they are wiped like the secret.
    std::vector<SecretUtf8> known;
    for (std::u16string_view text : knownWords) {
        AddKnown(text, &known);
        if (text.find(u' ') == std::u16string_view::npos)
            continue;
        // For "Home bank" the dictionary gets "Home bank", "Home" and "bank"; a run of blanks
        // gives empty pieces, which AddKnown skips.
        while (!text.empty()) {
            const size_t blank = text.find(u' ');
            AddKnown(text.substr(0, blank), &known);
            text.remove_prefix(blank == std::u16string_view::npos ? text.size() : blank + 1);
        }
    }
    // The pointers are taken only after `known` is complete, because a later push_back could move
    // the strings; the trailing nullptr ends the list for ZxcvbnMatch.
    std::vector<const char*> dictionary;
    for (const SecretUtf8& word : known)
        dictionary.push_back(word.c_str());
    dictionary.push_back(nullptr);

    SecretUtf8 password = ToSecretUtf8(secret);
    result.bits = ZxcvbnMatch(password.c_str(), dictionary.data(), nullptr);
    secure::WipeString(password);
    for (SecretUtf8& word : known)
        secure::WipeString(word);
    result.word = StrengthWordFor(result.bits);
    return result;
}

}  // namespace generator
