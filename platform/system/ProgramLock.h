// One program per device folder, locked or not. The running program holds
// an exclusive flock on "<device folder>/zafora.lock" for its whole life;
// a second copy and zafora-cli test it. Unlike the socket of InstanceLink,
// which may be missing (another local user can take its folder's name
// first), the lock lives in the device folder, which only its owner can
// write, and the system drops it when the process ends however it ends.
#pragma once

#include <string>

namespace platform {

class ProgramLock {
public:
    // Takes the lock for this process (kept until it ends). False when
    // another process holds it; *error says so, or why the file could not
    // be opened.
    static bool Acquire(const std::string& deviceFolder, std::string* error);
    // Whether a program holds the lock for deviceFolder; nothing is made
    // when there is no lock file.
    static bool IsHeld(const std::string& deviceFolder);
    // The lock file's path for deviceFolder.
    static std::string PathFor(const std::string& deviceFolder);
};

}  // namespace platform
