// The desktop clipboard for zafora-cli, through the desktop's own tools:
// wl-copy on Wayland (WAYLAND_DISPLAY), xclip on X11 (DISPLAY). The value
// goes to the tool on its standard input, never as an argument (arguments
// stand in the process list). The tool runs in the foreground and owns the
// clipboard until another program copies something or it is ended; ending
// it empties the clipboard.
#pragma once

#include <string_view>

namespace cli {

inline constexpr int kMaxClipSeconds = 3600;

// Exit 74 when there is no desktop to copy to (checked before the safe is
// opened).
void RequireDesktopClipboard();

enum class ClipboardEnd {
    kCleared,   // the time was up: the value was taken off the clipboard
    kReplaced,  // another program copied something first: that stays
};

// Puts value (UTF-8; the caller wipes it) on the clipboard and waits up to `seconds` for the
// tool. SIGINT, SIGTERM and SIGHUP while waiting clear the clipboard, then
// end the process by that signal as usual. Throws CliError (exit 74) when
// there is no desktop or the tool is missing or fails.
ClipboardEnd CopyForAWhile(std::string_view value, int seconds);

}  // namespace cli
