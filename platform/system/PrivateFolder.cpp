/*
 * Creates folders with owner-only permissions and checks existing folders before secrets or
 * sockets are put in them. Every check returns false and, through Refuse, gives a reason a person
 * can read. MakePrivateFolders walks the path one part at a time, like mkdir -p. CheckDeviceFolder
 * and CheckOwnFolder share CheckFolderRule, which follows symbolic links, while CheckPrivateFolder
 * uses lstat, so a link in that place is refused.
 */
#include "platform/system/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Stores the reason only when the caller asked for one, so each check can end with a single return
// of false.
bool Refuse(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

// Symbolic links followed: a folder of this user's that no other user can
// write to, neither directly nor through a group other than the user's own.
bool CheckFolderRule(const std::string& path, const std::string& what, std::string* error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return Refuse(error, "cannot use " + what + " " + path + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return Refuse(error, what + " " + path + " is not a folder");
    if (st.st_uid != geteuid())
        return Refuse(error, what + " " + path + " belongs to another user; it must be your own");
    if (st.st_mode & S_IWOTH)
        return Refuse(
            error, what + " " + path + " is writable by other users; make it private (chmod 700)");
    // Group write permission is allowed only when the group is the process's own effective group.
    if ((st.st_mode & S_IWGRP) && st.st_gid != getegid())
        return Refuse(error, what + " " + path +
                                 " is writable by a group other than yours; make it private "
                                 "(chmod 700)");
    return true;
}

}  // namespace

bool MakePrivateFolders(const std::string& path, std::string* error) {
    // An absolute path starts searching after its leading slash, so the first part tried is "/a"
    // rather than an empty string.
    size_t from = path.empty() || path[0] != '/' ? 0 : 1;
    // The loop runs up to size() so that the last part, which has no slash after it, is handled
    // too. For "/a/b" the parts are "/a" and then "/a/b"; from then becomes 5 and the loop ends.
    while (from <= path.size()) {
        size_t slash = path.find('/', from);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(0, slash);
        // Empty parts from doubled or trailing slashes are skipped instead of calling mkdir twice
        // on the same path.
        if (slash > from) {
            if (mkdir(part.c_str(), 0700) == 0) {
                chmod(part.c_str(), 0700);  // a umask may have taken owner bits away
            } else if (errno != EEXIST) {
                return Refuse(error,
                              "cannot create the folder " + part + ": " + std::strerror(errno));
            }
        }
        from = slash + 1;
    }
    // EEXIST is also given when a file of that name exists, so the final stat makes sure the whole
    // path is a folder.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Refuse(error, path + " is not a folder");
    return true;
}

bool CheckDeviceFolder(const std::string& path, std::string* error) {
    return CheckFolderRule(path, "the device folder", error);
}

bool CheckOwnFolder(const std::string& path, const std::string& what, std::string* error) {
    struct stat link {};
    // Only lstat sees the link itself. A link owned by root is accepted; any other owner but this
    // user is refused before the target is checked.
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && link.st_uid != geteuid() &&
        link.st_uid != 0)
        return Refuse(error, what + " " + path +
                                 " is a symbolic link of another user; give a folder of your own");
    return CheckFolderRule(path, what, error);
}

bool CheckPrivateFolder(const std::string& path, std::string* error) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return Refuse(error, "cannot use the folder " + path + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return Refuse(error, path + " is not a folder (a link or a file is not followed)");
    if (st.st_uid != geteuid())
        return Refuse(error, "the folder " + path + " belongs to another user");
    if (st.st_mode & 077)
        return Refuse(error, "the folder " + path + " is open to other users");
    return true;
}

}  // namespace platform
