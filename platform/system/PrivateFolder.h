// Folders that hold the user's secrets or talk to the user's other
// processes: made private, and checked before use.
#pragma once

#include <string>

namespace platform {

// Makes each missing folder of `path` (like mkdir -p) with mode 0700,
// whatever the umask. Existing folders are left as they are. False with a
// message when one cannot be made.
bool MakePrivateFolders(const std::string& path, std::string* error);

// The device folder (symbolic links followed): a folder of this user's
// that no other user can write to, neither directly nor through a group
// other than the user's own. False with a message that says what is wrong.
bool CheckDeviceFolder(const std::string& path, std::string* error);
// The same rule for another folder that takes the user's secrets (a
// backup's); `what` names it in the message ("the backup folder"). A
// symbolic link at `path` must itself be the user's or the system's: the
// owner of a link can point it elsewhere at any time.
bool CheckOwnFolder(const std::string& path, const std::string& what, std::string* error);

// A folder for sockets: itself (not a symbolic link) a folder of this
// user's that nobody else may enter, read or write (no group or other
// permission bits). False with a message that says what is wrong.
bool CheckPrivateFolder(const std::string& path, std::string* error);

}  // namespace platform
