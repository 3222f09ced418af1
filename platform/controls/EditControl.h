// The platform's "Edit" control.
//
// Single line (scrolls sideways to keep the caret in view) or multi-line
// (ES_MULTILINE: word wrap, scrolls down, Enter starts a new line); a
// password character (ES_PASSWORD or EM_SETPASSWORDCHAR) hides the text on
// screen and forbids copying it out; a text limit for what the user types
// or pastes (EM_LIMITTEXT; EN_MAXTEXT tells the parent when input was cut);
// selection with Shift and the arrows, by dragging the stylus or
// Shift-tapping, EM_SETSEL / EM_GETSEL, Ctrl+A; WM_CUT, WM_COPY, WM_PASTE,
// WM_CLEAR; the parent colours it through WM_CTLCOLOREDIT (or
// WM_CTLCOLORSTATIC when read-only or disabled); input modes kept as state
// (EM_SETINPUTMODE / EM_GETINPUTMODE), and in numeric mode on the
// Smartphone edition only characters of numbers are typed. The Back key
// handed over by the shell (WM_HOTKEY with VK_ESCAPE) deletes backwards.
#pragma once

namespace platform {

// Registers the class "Edit" (once per window-manager lifetime).
void RegisterEditClass();

}  // namespace platform
