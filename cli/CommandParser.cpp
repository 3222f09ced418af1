#include "cli/CommandParser.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>

#include "cli/CliError.h"
#include "model/Field.h"

namespace cli {

const char* const kUsage =
    "usage: zafora-cli COMMAND [options]\n"
    "  list [--json]                 folders and their cards\n"
    "  show FOLDER CARD [N] [--json] [--show-secrets]\n"
    "                                a card's fields and note (N picks one of cards of one name)\n"
    "  search TEXT [--json]          cards whose names, values or notes hold TEXT\n"
    "  export --format json|csv [-o FILE]\n"
    "  import --format json|keepassxc-csv|bitwarden-json FILE [--folder NAME]\n"
    "  check                         read everything and verify the safe; changes nothing\n"
    "  backup DIR                    copy the safe's files into DIR\n"
    "The device folder is ZAFORA_DEVICE_DIR or the default. Exit codes: 0 done, 1 wrong\n"
    "password, 2 damaged or unreadable safe, 3 safe in use, 64 bad usage, 65 malformed input,\n"
    "74 the output cannot be written.\n";

namespace {

enum Takes : unsigned {
    kFormat = 1u << 0,
    kOutput = 1u << 1,
    kFolder = 1u << 2,
    kJson = 1u << 3,
    kShowSecrets = 1u << 4,
};

struct CommandShape {
    const char* name;
    // The operands' names in order (the prompts when read from a terminal);
    // the first minOperands are required.
    std::vector<const char*> operands;
    size_t minOperands;
    unsigned takes;
    // Whether a "-" stands for a line of standard input (commands that read
    // the password first).
    bool readsInput;
    CommandFunction run;
};

const std::vector<CommandShape>& Shapes() {
    static const std::vector<CommandShape> shapes = {
        {"list", {}, 0, kJson, true, ListCommand},
        {"show", {"Folder", "Card", "N"}, 2, kJson | kShowSecrets, true, ShowCommand},
        {"search", {"Search text"}, 1, kJson, true, SearchCommand},
        {"export", {}, 0, kFormat | kOutput, false, ExportCommand},
        {"import", {"FILE"}, 1, kFormat | kFolder, false, ImportCommand},
        {"check", {}, 0, 0, false, CheckCommand},
        {"backup", {"DIR"}, 1, 0, false, BackupCommand},
    };
    return shapes;
}

// Options of one value each, given at most once; lists of values, one per
// occurrence.
CLI::Option* Single(CLI::App& app, const std::string& name, std::string& target) {
    return app.add_option(name, target)->allow_extra_args(false);
}

}  // namespace

CommandFunction ParseCommandLine(const std::vector<std::string>& args, CommandLine& line) {
    line.command = args.front();
    const CommandShape* shape = nullptr;
    for (const CommandShape& s : Shapes())
        if (line.command == s.name)
            shape = &s;
    if (!shape)
        throw CliError(kExitUsage, "unknown command \"" + line.command + "\"");

    CLI::App app("", "zafora-cli " + line.command);
    CLI::Option* operands =
        app.add_option("operands", line.operands)->allow_extra_args(true)->expected(0, 1 << 20);
    CLI::Option* format = nullptr;
    if (shape->takes & kFormat)
        format = Single(app, "--format", line.format)->required();
    if (shape->takes & kOutput)
        Single(app, "-o,--output", line.output);
    if (shape->takes & kFolder)
        Single(app, "--folder", line.folder);
    if (shape->takes & kJson)
        app.add_flag("--json", line.json);
    if (shape->takes & kShowSecrets)
        app.add_flag("--show-secrets", line.showSecrets);
    (void)format;

    std::vector<std::string> reversed(args.begin() + 1, args.end());
    std::reverse(reversed.begin(), reversed.end());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return nullptr;
    } catch (const CLI::ParseError& e) {
        throw CliError(kExitUsage, "\"" + line.command + "\": " + e.what());
    }
    if (line.operands.size() < shape->minOperands || line.operands.size() > shape->operands.size())
        throw CliError(kExitUsage, "wrong number of operands for \"" + line.command + "\"");

    if (shape->readsInput) {
        // Each value given as "-", in the order of the arguments.
        std::map<const CLI::Option*, size_t> seen;
        for (const CLI::Option* option : app.parse_order()) {
            const size_t index = seen[option]++;
            if (option == operands && line.operands[index] == "-")
                line.fromInput.push_back({&line.operands[index], shape->operands[index]});
        }
    }
    return shape->run;
}

}  // namespace cli
