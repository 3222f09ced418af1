/*
 * Reads secrets from standard input through env.readPassword. ReadSecretLine fetches one line or
 * throws a usage error. ReadInputValues calls it once per slot, in order, with the slot's label as
 * the prompt, and stores each line as UTF-8.
 */
#include "cli/InputValues.h"

#include "cli/CliError.h"
#include "cli/Text.h"

namespace cli {

void ReadSecretLine(const CliEnvironment& env, const char* prompt, secure::SecretText& text) {
    // A missing readPassword callback is treated the same as input that ended.
    if (!env.readPassword || !env.readPassword(prompt, text))
        throw CliError(kExitUsage, std::string("standard input ended before the line for \"") +
                                       prompt + "\" (or it is not UTF-8 text)");
}

void ReadInputValues(const CommandLine& line, const CliEnvironment& env) {
    for (const InputSlot& slot : line.fromInput) {
        secure::SecretText text;
        ReadSecretLine(env, (slot.label + ": ").c_str(), text);
        *slot.value = EncodeUtf8(std::u16string_view(text.data(), text.size()));
    }
}

}  // namespace cli
