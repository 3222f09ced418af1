/*
 * RunCli handles one command line. It prints the usage for no arguments or a help word, and
 * otherwise hands the arguments to Parse. Parse picks the entry in kCommands whose name matches,
 * separates operands from options, refuses any option the shape does not allow, and checks the
 * operand count and a required --format. The chosen function then runs, and output that cannot be
 * flushed turns its result into kExitOutput. A CliError becomes its message on the error stream,
 * followed by the usage when the code is kExitUsage, and running out of memory becomes
 * kExitDamaged.
 */
#include "cli/CliMain.h"

#include <new>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/TerminalText.h"

namespace cli {

namespace {

constexpr const char* kUsage =
    "usage: zafora-cli COMMAND [options]\n"
    "  list                          folders and their cards\n"
    "  show FOLDER CARD [N]          a card's fields and note (N picks one of cards of one name)\n"
    "  search TEXT                   cards whose names, values or notes hold TEXT\n"
    "  export --format json|csv [-o FILE|-] [--no-formula-guard]\n"
    "  import --format json|keepassxc-csv|bitwarden-json FILE [--folder NAME]\n"
    "  check                         read everything and verify the safe; changes nothing\n"
    "  backup DIR                    copy the safe's files into DIR\n"
    "The device folder is ZAFORA_DEVICE_DIR or the default. Exit codes: 0 done, 1 wrong\n"
    "password, 2 damaged or unreadable safe, 3 safe in use, 64 bad usage, 65 malformed input,\n"
    "74 the output cannot be written.\n";

// The three flags say which of --format, -o/--output and --folder the command accepts. Operands
// must number between minOperands and maxOperands inclusive.
struct CommandShape {
    const char* name;
    size_t minOperands, maxOperands;
    bool format, output, folder;
    int (*run)(const CommandLine&, const CliEnvironment&);
};

constexpr CommandShape kCommands[] = {
    {"list", 0, 0, false, false, false, ListCommand},
    {"show", 2, 3, false, false, false, ShowCommand},
    {"search", 1, 1, false, false, false, SearchCommand},
    {"export", 0, 0, true, true, false, ExportCommand},
    {"import", 1, 1, true, false, true, ImportCommand},
    {"check", 0, 0, false, false, false, CheckCommand},
    {"backup", 1, 1, false, false, false, BackupCommand},
};

// The option-parsing rules are as follows. "-" and any argument not starting with '-' are
// operands, and after "--" everything is an operand. Only arguments starting with "--" may carry
// "=VALUE", so "-o=x" is looked up as an option named "-o=x" and refused. Without "=", the value
// is the next argument. A repeated option overwrites the earlier value.
CommandLine Parse(const std::vector<std::string>& args, const CommandShape*& shape) {
    CommandLine line;
    line.command = args.front();
    shape = nullptr;
    for (const CommandShape& s : kCommands)
        if (line.command == s.name)
            shape = &s;
    if (!shape)
        throw CliError(kExitUsage, "unknown command \"" + line.command + "\"");
    bool operandsOnly = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" stays an operand so it can stand for standard input or standard output.
        if (operandsOnly || a.empty() || a[0] != '-' || a == "-") {
            line.operands.push_back(a);
            continue;
        }
        if (a == "--") {
            operandsOnly = true;
            continue;
        }
        // --no-formula-guard is checked before the generic option handling because it takes no
        // value.
        if (a == "--no-formula-guard" && line.command == "export") {
            line.noFormulaGuard = true;
            continue;
        }
        std::string name = a, value;
        bool hasValue = false;
        if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        std::string* target = nullptr;
        if (name == "--format" && shape->format)
            target = &line.format;
        else if ((name == "-o" || name == "--output") && shape->output)
            target = &line.output;
        else if (name == "--folder" && shape->folder)
            target = &line.folder;
        if (!target)
            throw CliError(kExitUsage, "\"" + line.command + "\" has no option " + name);
        if (!hasValue) {
            if (i + 1 >= args.size())
                throw CliError(kExitUsage, "the option " + name + " needs a value");
            value = args[++i];
        }
        *target = value;
    }
    // The count is checked only after every argument has been read, so operands and options may be
    // mixed in any order.
    if (line.operands.size() < shape->minOperands || line.operands.size() > shape->maxOperands)
        throw CliError(kExitUsage, "wrong number of operands for \"" + line.command + "\"");
    if (shape->format && line.format.empty())
        throw CliError(kExitUsage, "\"" + line.command + "\" needs --format");
    return line;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const CliEnvironment& env) {
    std::ostream& err = *env.err;
    if (args.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    if (args.front() == "--help" || args.front() == "-h" || args.front() == "help") {
        *env.out << kUsage;
        return kExitDone;
    }
    try {
        const CommandShape* shape = nullptr;
        const CommandLine line = Parse(args, shape);
        const int code = shape->run(line, env);
        // A result that did not reach its reader is no success.
        if (!env.out->flush())
            throw CliError(kExitOutput, "cannot write the output");
        return code;
    } catch (const CliError& e) {
        // Only usage errors append the usage text, so a wrong password or a damaged safe gets just
        // the message.
        err << "zafora-cli: " << TerminalText(e.what(), true) << "\n";
        if (e.Code() == kExitUsage)
            err << kUsage;
        return e.Code();
    } catch (const std::bad_alloc&) {
        err << "zafora-cli: not enough memory\n";
        return kExitDamaged;
    }
}

}  // namespace cli
