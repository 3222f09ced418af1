/*
 * Refuses an output path that is not a regular file or that is one of the kept files, then
 * replaces it whole. ReplaceFile runs CheckOutputTarget first, writes the text through WriteAll
 * into a temporary file beside the path, flushes and closes it, renames it over the path and
 * flushes the folder. A failure before the rename removes the temporary file and throws CliError
 * with kExitOutput.
 */
#include "cli/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/CliError.h"

namespace cli {

namespace {

// The part before the last slash: "a/b/out.json" gives "a/b", "/out.json" gives "/" and "out.json"
// gives ".".
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string WhatItIs(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a named pipe; to write into a pipe, give -o - and redirect standard output";
    if (S_ISLNK(mode))
        return "a symbolic link; name the file itself";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device; to write elsewhere than into a file, give -o - and redirect standard "
           "output";
}

}  // namespace

// lstat does not follow a symbolic link, so a link at the path is refused as a link rather than
// written through.
void CheckOutputTarget(const std::string& path, const std::vector<std::string>& keep) {
    struct stat target {};
    if (lstat(path.c_str(), &target) != 0) {
        struct stat folder {};
        // A missing path passes only when the folder that would hold it exists and is a folder.
        if (errno == ENOENT && stat(Folder(path).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode))
            return;
        throw CliError(kExitOutput, "cannot write " + path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(target.st_mode))
        throw CliError(kExitOutput,
                       "will not write " + path + ": it is " + WhatItIs(target.st_mode));
    for (const std::string& file : keep) {
        struct stat kept {};
        if (stat(file.c_str(), &kept) == 0 && kept.st_dev == target.st_dev &&
            kept.st_ino == target.st_ino)
            throw CliError(kExitOutput,
                           "will not write " + path + ": it is the safe's own file " + file);
    }
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // write may take fewer bytes than asked; the loop drops what was written and retries after
        // EINTR. A zero return is reported as EIO so the caller's strerror has a reason.
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void ReplaceFile(const std::string& path, std::string_view text,
                 const std::vector<std::string>& keep) {
    CheckOutputTarget(path, keep);
    const std::string folder = Folder(path);
    // The temporary file sits in the target's folder, so the rename does not cross file systems.
    std::string temp = folder + "/.zafora-cli-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw CliError(kExitOutput,
                       "cannot create a file in " + folder + ": " + std::strerror(errno));
    // mkostemp gives 0600 at most; a umask that took the owner's bits is undone.
    bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    // Saved at once, because close and rename below may overwrite errno.
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        throw CliError(kExitOutput, "cannot write " + path + ": " + std::strerror(err));
    }
    // Flushes the folder so the rename itself reaches the disk; a failure here is ignored, as the
    // file is already in place.
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

}  // namespace cli
