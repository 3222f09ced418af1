// Values given as "-" on the command line: each is the next line of
// standard input after the password (on a terminal: asked for without
// echo), so that secrets never stand in the process list.
#pragma once

#include "cli/CliMain.h"
#include "cli/Commands.h"

namespace cli {

// Reads one line for each slot of line.fromInput, in order, into the value
// it points to (as UTF-8). Exit 64 when standard input ends first or a line
// is not UTF-8 text. Call it right after the password was read.
void ReadInputValues(const CommandLine& line, const CliEnvironment& env);

// One more secret line (a new password), as UTF-16 in wiping memory. Exit
// 64 when standard input ends first.
void ReadSecretLine(const CliEnvironment& env, const char* prompt, secure::SecretText& text);

}  // namespace cli
