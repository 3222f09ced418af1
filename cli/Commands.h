// The commands of zafora-cli, one function each, after the command line has
// been checked. Each throws CliError to end with another code than 0.
#pragma once

#include <string>
#include <vector>

#include "cli/CliMain.h"

namespace cli {

struct CommandLine {
    std::string command;
    std::vector<std::string> operands;
    std::string format;           // --format
    std::string output;           // -o / --output
    std::string folder;           // --folder
    bool noFormulaGuard = false;  // --no-formula-guard
};

int ListCommand(const CommandLine& line, const CliEnvironment& env);
int ShowCommand(const CommandLine& line, const CliEnvironment& env);
int SearchCommand(const CommandLine& line, const CliEnvironment& env);
int ExportCommand(const CommandLine& line, const CliEnvironment& env);
int ImportCommand(const CommandLine& line, const CliEnvironment& env);
int CheckCommand(const CommandLine& line, const CliEnvironment& env);
int BackupCommand(const CommandLine& line, const CliEnvironment& env);

}  // namespace cli
