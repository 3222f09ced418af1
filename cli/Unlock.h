// Opening and unlocking the safe for a command: the password is asked only
// after the safe could be opened, and wiped as soon as it has been used.
#pragma once

#include <memory>

#include "cli/CliMain.h"
#include "cli/SafeSession.h"

namespace cli {

std::unique_ptr<SafeSession> OpenUnlocked(SafeSession::Mode mode, const CliEnvironment& env);

}  // namespace cli
