// Opening and unlocking the safe for a command: the password is asked only
// after the safe could be opened, and wiped as soon as it has been used.
// The command line's values given as "-" are read right after it.
#pragma once

#include <memory>

#include "cli/CliMain.h"
#include "cli/Commands.h"
#include "cli/SafeSession.h"

namespace cli {

// keep: when given, receives the password that opened the safe.
// replicaFile: the unlock takes this copy's replica file, as the program's
// does (SafeDatabase::SetReplicaFileAtUnlock).
std::unique_ptr<SafeSession> OpenUnlocked(SafeSession::Mode mode, const CliEnvironment& env,
                                          const CommandLine& line,
                                          secure::SecretText* keep = nullptr,
                                          bool replicaFile = false);

// How a reading command ends once it is done: 0, or 2 with the report on
// standard error when the safe is damaged (what could be read was used).
int EndCode(SafeSession& session, const CliEnvironment& env);

}  // namespace cli
