#include "cli/CliMain.h"

#include <new>

#include "cli/CliError.h"
#include "cli/CommandParser.h"
#include "cli/TerminalText.h"

namespace cli {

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
        CommandLine line;
        const CommandFunction run = ParseCommandLine(args, line);
        if (!run) {
            *env.out << kUsage;
            return kExitDone;
        }
        const int code = run(line, env);
        // A result that did not reach its reader is no success.
        if (!env.out->flush())
            throw CliError(kExitOutput, "cannot write the output");
        return code;
    } catch (const CliError& e) {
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
