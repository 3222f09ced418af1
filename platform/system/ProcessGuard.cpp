/*
 * Sets the core-file limit to zero and then marks the process undumpable. It stops at the first
 * step the system refuses and puts errno's text in *error.
 */
#include "platform/system/ProcessGuard.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <cerrno>
#include <cstring>

namespace platform {

bool ForbidCoreDumps(std::string* error) {
    // Both the soft and the hard limit are set to zero, so the limit cannot later be raised back
    // by the soft one alone.
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_CORE, &none) != 0) {
        if (error)
            *error = std::string("cannot forbid core dumps: ") + std::strerror(errno);
        return false;
    }
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        if (error)
            *error = std::string("cannot make the process undumpable: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace platform
