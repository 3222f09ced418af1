// The safe's password: from the terminal without echo, or, when standard
// input is not a terminal, from its first line. The text is held in wiping
// strings only; every buffer it passed through is wiped.
#pragma once

#include <cstdio>

#include "secure/Wipe.h"

namespace cli {

// Reads one line from fd (a terminal: echo off while typing, the prompt on
// standard error). False at end of input before any line, on text that is
// not UTF-8, or on a read error. Throws CliError (exit 65) for a line that
// holds a NUL character.
bool ReadPassword(int fd, const char* prompt, secure::SecretText& password);

}  // namespace cli
