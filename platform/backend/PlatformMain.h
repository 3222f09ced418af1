// The program's start on this layer: reads the device settings, prepares
// the device folder and registry, picks the backend, runs the program's
// main function and returns its exit code.
//
//   int main(int argc, char** argv) {
//       return platform::RunPlatformMain(argc, argv, ZaforaMain, info);
//   }
//
// The program's main receives its instance handle and the command line
// (the arguments joined by single spaces), as on the device.
#pragma once

#include "platform/Types.h"

namespace platform {

using AppMain = int (*)(HINSTANCE instance, LPCTSTR commandLine);

// What the installer would have written for the program.
struct ProgramInfo {
    // HKEY_LOCAL_MACHINE sub-key and value that get the program's folder on
    // the device (as an installer writes them); null: none.
    LPCTSTR installKey = nullptr;
    LPCTSTR installValue = u"InstallDir";
};

// Exit codes of the layer itself (the program's own codes pass through).
constexpr int kExitScriptFailed = 3;
constexpr int kExitBadSettings = 4;

int RunPlatformMain(int argc, char** argv, AppMain appMain, const ProgramInfo& info = {});

}  // namespace platform
