// Where the build put the installed texts and modules: the test binaries
// live in the program folder (build/bin).
#pragma once

#include <unistd.h>
#include <string>

#include "platform/resources/Resources.h"

inline std::string ProgramFolderOfTests() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.rfind('/'));
}

// Makes the language modules the build put there the ones the program finds.
inline void FindModulesBesideTests() {
    const std::string folder = ProgramFolderOfTests();
    platform::SetModuleSearchFolder(std::u16string(folder.begin(), folder.end()).c_str());
}
