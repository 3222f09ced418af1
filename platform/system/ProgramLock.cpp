/*
 * Takes a process-wide flock on the lock file in a device folder. Acquire opens and locks the file
 * once and keeps the descriptor in heldFd. IsHeld probes any folder's lock and keeps nothing.
 */
#include "platform/system/ProgramLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// The locked descriptor is never closed, so the lock lasts until the process ends; it is -1 while
// no lock is held.
int heldFd = -1;

}  // namespace

std::string ProgramLock::PathFor(const std::string& deviceFolder) {
    return deviceFolder + "/zafora.lock";
}

bool ProgramLock::Acquire(const std::string& deviceFolder, std::string* error) {
    // A repeated call returns true whatever folder it names, because the process keeps a single
    // lock.
    if (heldFd >= 0)
        return true;
    const std::string path = PathFor(deviceFolder);
    // O_NOFOLLOW refuses a symbolic link placed at the lock path, and O_CLOEXEC keeps programs
    // started from this one from inheriting the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error)
            *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved first, because close may overwrite it before the message is built.
        const int reason = errno;
        ::close(fd);
        if (error) {
            *error = reason == EWOULDBLOCK ? "another copy of zafora runs for " + deviceFolder
                                           : "cannot lock " + path + ": " + std::strerror(reason);
        }
        return false;
    }
    heldFd = fd;
    return true;
}

bool ProgramLock::IsHeld(const std::string& deviceFolder) {
    const std::string path = PathFor(deviceFolder);
    // O_CREAT is left out so that probing never creates a lock file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // A shared lock is refused exactly while a program holds the exclusive
    // one; it is given back at once.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace platform
