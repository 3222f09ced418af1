// Texts from the safe or from an imported file, made harmless for a
// terminal. A value may hold anything, and a terminal obeys what it is sent:
// an escape sequence could erase what was shown, set the window title or
// (OSC 52) the desktop clipboard; a carriage return or a line break could fake
// a line; a right-to-left override could make a name read as another. Such
// characters are shown as escapes instead:
//   tab, CR, LF               \t \r \n
//   other C0 controls, DEL    \x1b, \x7f, ...
//   C1 controls (U+0080-9F)   \u009b, ...
//   bidirectional controls    \u202e, ... (U+061C, U+200E-200F, U+202A-202E, U+2066-2069)
//   line/paragraph separators \u2028 \u2029
//   bytes that are not UTF-8  \xff, ...
// Everything else, including a backslash, is written as it is.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// `text` as UTF-8 for the terminal, every character above escaped (an
// unpaired surrogate shows as U+FFFD).
std::string TerminalText(std::u16string_view text);

// The same for UTF-8 text; with keepLineBreaks, line breaks stay (for
// messages of several lines).
std::string TerminalText(std::string_view utf8, bool keepLineBreaks = false);

}  // namespace cli
