// The commands that need no safe: generate (a new value by the program's
// generator and its rules) and estimate (a typed password's strength, as
// the program shows it).
#include <cmath>
#include <memory>
#include <string>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/InputValues.h"
#include "cli/Text.h"
#include "generator/SecretGenerator.h"
#include "generator/SecretStrength.h"
#include "generator/WordList.h"
#include "platform/system/DevicePaths.h"

namespace cli {

namespace {

// Both ends are included, as in "4 to 64".
std::string Bounds(int low, int high) {
    return std::to_string(low) + " to " + std::to_string(high);
}

// Each RuleError maps to a message that names the option at fault and quotes its bounds from
// generator::Limits. kNone, and any value not listed, fall through to the general message.
std::string RuleMessage(generator::RuleError error) {
    using generator::Limits;
    switch (error) {
        case generator::RuleError::kLength:
            return "--length is " + Bounds(Limits::kMinLength, Limits::kMaxLength);
        case generator::RuleError::kNoClass:
            return "--classes chooses no class, or --symbols holds no symbol (letters, digits and "
                   "blanks are left out of it)";
        case generator::RuleError::kWords:
            return "--words is " + Bounds(Limits::kMinWords, Limits::kMaxWords);
        case generator::RuleError::kSeparator:
            return "--separator is 1 to " + std::to_string(Limits::kMaxSeparator) +
                   " characters and holds no letter";
        case generator::RuleError::kNoWordList:
            return "the word list holds too few words";
        case generator::RuleError::kPinLength:
            return "--pin is " + Bounds(Limits::kMinPin, Limits::kMaxPin);
        case generator::RuleError::kNone:
            break;
    }
    return "the rule cannot be used";
}

// The word list the program ships for the language, from the installed
// program files beside the executable.
std::unique_ptr<generator::WordList> LoadWords(const std::string& language) {
    // "de" picks one list, and every other language gets the same other list.
    const generator::WordListChoice choice = generator::WordListFor(language == "de" ? 0x07 : 0x09);
    const std::string path =
        platform::ExecutableFolder() + "/loc/words/" + platform::ToUtf8(choice.file);
    auto words = std::make_unique<generator::WordList>();
    std::string error;
    // A list that will not load ends the command with kExitDamaged, and the message names the path
    // and the loader's reason.
    if (!words->Load(path, &error))
        throw CliError(kExitDamaged, "the word list " + path + " cannot be used: " + error);
    return words;
}

}  // namespace

int GenerateCommand(const CommandLine& line, const CliEnvironment& env) {
    const generator::Rule& rule = line.rule;
    // The settings first: a bad one is a usage error, also without the list.
    std::unique_ptr<generator::WordList> words;
    // The rule is checked first without a list. Only when it asks for one is the list loaded and
    // the rule checked again. Character and PIN rules therefore never read the file, and a bad
    // setting is reported even when the list is missing.
    generator::RuleError error = generator::CheckRule(rule, nullptr);
    if (error == generator::RuleError::kNoWordList) {
        words = LoadWords(line.wordLanguage);
        error = generator::CheckRule(rule, words.get());
    }
    if (error != generator::RuleError::kNone)
        throw CliError(kExitUsage, RuleMessage(error));
    secure::SecretText value;
    // A failure here, after the rule passed its checks, is still reported as a usage error.
    if (!generator::Generate(rule, words.get(), &value))
        throw CliError(kExitUsage, "the rule cannot be used");
    // The UTF-8 copy exists only to be printed and is wiped right after, while the generated value
    // stays in SecretText.
    std::string text = EncodeUtf8(std::u16string_view(value.data(), value.size()));
    *env.out << text << '\n';
    secure::WipeString(text);
    return kExitDone;
}

int EstimateCommand(const CommandLine&, const CliEnvironment& env) {
    secure::SecretText password;
    ReadSecretLine(env, "Password to estimate: ", password);
    const generator::Strength strength =
        generator::EstimateStrength(std::u16string_view(password.data(), password.size()), {});
    static const char* const kWords[] = {"poor", "weak", "good", "excellent"};
    *env.out << std::lround(strength.bits < 0 ? 0 : strength.bits) << " bits, "
             << kWords[static_cast<int>(strength.word)] << '\n';
    return kExitDone;
}

}  // namespace cli
