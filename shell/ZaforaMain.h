// The program's entry and lifecycle: command line, single instance, the
// process-wide objects in their order, the main window with the first
// login, the message loop and teardown. Exit codes: 0 normal end, "init"
// and "Destroy"; 1 another copy runs (it is brought forward) or an object
// could not be made; 2 the main window could not be made or the first
// login was left with Exit or could not be shown; 7 no device profile.
#pragma once

#include "platform/Types.h"

int ZaforaMain(HINSTANCE instance, LPCTSTR commandLine);
