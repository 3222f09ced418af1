// The commands of zafora-cli, one function each, after the command line has
// been checked. Each throws CliError to end with another code than 0.
#pragma once

#include <string>
#include <vector>

#include "cli/CliMain.h"
#include "generator/GeneratorRule.h"

namespace cli {

// --field NAME[#K]=VALUE: the K-th field of that name (1 when not given).
struct FieldValue {
    std::string name;
    size_t occurrence = 1;
    std::string value;
};

// --add-field KIND:NAME=VALUE.
struct NewField {
    uint16_t kind = 0;
    std::string name;
    std::string value;
};

// A value of the command line given as "-": read from standard input after
// the password, in the order of the arguments.
struct InputSlot {
    std::string* value;  // points into the CommandLine that holds the slot
    std::string label;   // the prompt on a terminal
};

// The command line once parsed. Not copyable: the slots point into it.
struct CommandLine {
    CommandLine() = default;
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    std::string command;
    std::vector<std::string> operands;
    std::string format;                     // --format
    std::string output;                     // -o / --output
    std::string folder;                     // --folder
    std::vector<FieldValue> fields;         // --field
    std::vector<NewField> addFields;        // --add-field
    std::vector<std::string> removeFields;  // --remove-field
    bool hasNote = false;
    std::string note;             // --note
    std::string noteFile;         // --note-file
    bool force = false;           // --force
    bool json = false;            // --json
    bool showSecrets = false;     // --show-secrets
    std::string language;         // --language
    bool noFormulaGuard = false;  // --no-formula-guard
    bool withHistory = false;     // export --with-history
    // generate: the rule as its options give it (the parser checks the
    // shape, the command the bounds), and the word list's language.
    generator::Rule rule;
    std::string wordLanguage = "en";  // --lang
    int seconds = 30;                 // clip: --seconds
    bool dryRun = false;              // merge: --dry-run
    std::string fieldName;            // code: --field NAME[#K]
    int days = 30;                    // health: --days
    std::string hibp;                 // health: --hibp FILE
    int version = 0;                  // restore: --version
    std::vector<InputSlot> fromInput;
};

int ListCommand(const CommandLine& line, const CliEnvironment& env);
int ShowCommand(const CommandLine& line, const CliEnvironment& env);
int SearchCommand(const CommandLine& line, const CliEnvironment& env);
int ExportCommand(const CommandLine& line, const CliEnvironment& env);
int ImportCommand(const CommandLine& line, const CliEnvironment& env);
int CheckCommand(const CommandLine& line, const CliEnvironment& env);
int BackupCommand(const CommandLine& line, const CliEnvironment& env);
int AddCommand(const CommandLine& line, const CliEnvironment& env);
int EditCommand(const CommandLine& line, const CliEnvironment& env);
int RemoveCommand(const CommandLine& line, const CliEnvironment& env);
int MoveCommand(const CommandLine& line, const CliEnvironment& env);
int MakeFolderCommand(const CommandLine& line, const CliEnvironment& env);
int RemoveFolderCommand(const CommandLine& line, const CliEnvironment& env);
int PasswdCommand(const CommandLine& line, const CliEnvironment& env);
int CreateCommand(const CommandLine& line, const CliEnvironment& env);
int GenerateCommand(const CommandLine& line, const CliEnvironment& env);
int EstimateCommand(const CommandLine& line, const CliEnvironment& env);
int ClipCommand(const CommandLine& line, const CliEnvironment& env);
int MergeCommand(const CommandLine& line, const CliEnvironment& env);
int SyncCommand(const CommandLine& line, const CliEnvironment& env);
int CodeCommand(const CommandLine& line, const CliEnvironment& env);
int HealthCommand(const CommandLine& line, const CliEnvironment& env);
int HistoryCommand(const CommandLine& line, const CliEnvironment& env);
int RestoreCommand(const CommandLine& line, const CliEnvironment& env);
int DeletedCommand(const CommandLine& line, const CliEnvironment& env);
int UndeleteCommand(const CommandLine& line, const CliEnvironment& env);

}  // namespace cli
