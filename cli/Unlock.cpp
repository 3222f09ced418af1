#include "cli/Unlock.h"

#include "cli/CliError.h"
#include "cli/InputValues.h"

namespace cli {

std::unique_ptr<SafeSession> OpenUnlocked(SafeSession::Mode mode, const CliEnvironment& env,
                                          const CommandLine& line, secure::SecretText* keep) {
    auto session = std::make_unique<SafeSession>(LocateSafe(), env.engineFactory);
    session->Open(mode);
    secure::SecretText password;
    if (!env.readPassword || !env.readPassword("Password: ", password))
        throw CliError(kExitUsage,
                       "no password given (type it, or give it as the first line of "
                       "standard input)");
    session->Unlock(password);
    if (keep)
        *keep = password;
    ReadInputValues(line, env);
    return session;
}

}  // namespace cli
