// Keeps the process's memory to itself: no core file (RLIMIT_CORE 0) and
// not dumpable (PR_SET_DUMPABLE 0), which also keeps other processes of the
// same user from attaching to it or reading /proc/<pid>/mem. The program's
// start calls it before anything is read from the safe.
#pragma once

#include <string>

namespace platform {

// False with a message when the system refused either step.
bool ForbidCoreDumps(std::string* error);

}  // namespace platform
