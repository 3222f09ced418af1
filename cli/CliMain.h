// zafora-cli: the safe's data in and out from the command line. See
// docs/man/zafora-cli.1 for the commands, options and exit codes.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "model/SafeDatabase.h"
#include "secure/Wipe.h"

namespace cli {

struct CliEnvironment {
    std::ostream* out = nullptr;  // results
    std::ostream* err = nullptr;  // messages and warnings
    // Reads the next secret line: the password, then each value given as
    // "-" (the program: from the terminal without echo, or the next line of
    // standard input). False when there is none.
    std::function<bool(const char* prompt, secure::SecretText& password)> readPassword;
    // Makes each engine object (empty: the engine library's own).
    SafeDatabase::EngineFactory engineFactory;
    // The Argon2id cost of the sync key wraps sync makes (0: the default);
    // tests set a cheap one, as they do for the engine.
    uint32_t syncWrapPasses = 0;
    uint32_t syncWrapMemoryKiB = 0;
};

// Runs one command line (args without the program name); the exit code.
int RunCli(const std::vector<std::string>& args, const CliEnvironment& env);

}  // namespace cli
