/*
 * Opens the safe, refuses a write to a format-2 safe, sets the replica choice and only then asks
 * for the password and unlocks. The password is copied into keep when one is given, and the
 * command's "-" values are read after the password, once the unlock went through.
 */
#include "cli/Unlock.h"

#include "cli/CliError.h"
#include "cli/InputValues.h"

namespace cli {

std::unique_ptr<SafeSession> OpenUnlocked(SafeSession::Mode mode, const CliEnvironment& env,
                                          const CommandLine& line, secure::SecretText* keep,
                                          bool replicaFile) {
    auto session = std::make_unique<SafeSession>(LocateSafe(), env.engineFactory);
    session->Open(mode);
    // The upgrade of the format is the program's: it keeps the old files and
    // shows what changed.
    if (mode == SafeSession::Mode::kWrite && session->Database().Format() == 2)
        throw CliError(kExitDamaged,
                       "the safe is of an earlier format; open it once in zafora, which "
                       "upgrades it, before changing it here (reading commands work as it is)");
    // Set before Unlock, the step it applies to.
    session->Database().SetReplicaFileAtUnlock(replicaFile);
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
