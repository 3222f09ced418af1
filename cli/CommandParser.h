// The command line of zafora-cli: which commands there are, what each one
// takes, and the parse into a CommandLine (the argument library does the
// scanning; this file says what is allowed).
#pragma once

#include <string>
#include <vector>

#include "cli/Commands.h"

namespace cli {

// The usage text: every command with its operands and options.
extern const char* const kUsage;

using CommandFunction = int (*)(const CommandLine&, const CliEnvironment&);

// Each command with the options it takes, in the order of the usage (what
// the shell completions offer).
struct CommandOptions {
    std::string name;
    std::vector<std::string> options;
};
std::vector<CommandOptions> CommandTable();

// Parses args (without the program name; args[0] is the command) into line
// and answers the command's function. Throws CliError(kExitUsage) for an
// unknown command or option, a missing value, a wrong number of operands or
// a value of the wrong shape. A help option answers null (the caller prints
// the usage). A lone "-" is an operand (and, for the commands that read
// the safe's password, a value read from standard input: see fromInput);
// after "--" every argument is an operand.
CommandFunction ParseCommandLine(const std::vector<std::string>& args, CommandLine& line);

}  // namespace cli
