// The clipboard: Unicode text in and out.
//
// The usual sequence: OpenClipboard, EmptyClipboard, SetClipboardData with
// memory from LocalAlloc (the clipboard takes it over), CloseClipboard; or
// OpenClipboard, GetClipboardData (memory stays the clipboard's; valid until
// the clipboard changes), CloseClipboard. CF_TEXT is reported available
// whenever Unicode text is there. A backend with a desktop clipboard plugs
// in a ClipboardBridge: text set here goes to the desktop, and text read
// here comes from it.
//
// Everything the program puts on the clipboard is text from the safe, so
// the clipboard remembers the program's last copy (the copied text) until
// ForgetCopiedText takes it off again; the program decides when. Clipboard
// memory is wiped when it is freed.
#pragma once

#include <string>
#include <string_view>

#include "platform/controls/ControlDefs.h"
#include "secure/Wipe.h"

HLOCAL LocalAlloc(UINT flags, size_t bytes);
HLOCAL LocalFree(HLOCAL memory);  // null on success
size_t LocalSize(HLOCAL memory);

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Only CF_UNICODETEXT is kept; the data must come from LocalAlloc. Returns
// the data, or null when refused (the caller then still owns it).
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

namespace platform {

class ClipboardBridge {
public:
    virtual ~ClipboardBridge() = default;
    // False when the desktop holds no text.
    virtual bool GetText(std::u16string* text) = 0;
    virtual void SetText(std::u16string_view text) = 0;
    // Takes `text`, which this program put there, off the desktop clipboard
    // and out of any copy the bridge keeps, unless the desktop has been
    // given something else since (that stays).
    virtual void Forget(std::u16string_view text) = 0;
};

// Not owned; null detaches. The bridge must outlive its use. Forget the
// copied text before detaching the bridge, or the desktop keeps it.
void SetClipboardBridge(ClipboardBridge* bridge);

// Called after every successful SetClipboardData (null: nobody).
using CopyListener = void (*)();
void SetCopyListener(CopyListener listener);
// True while a copy of the program's is remembered.
bool HoldsCopiedText();
// Takes the program's last copy off the clipboard, here and on the desktop,
// if the clipboard still holds it, and forgets it (wiped). Something put on
// the clipboard since, by another program, stays. Safe to call any time.
void ForgetCopiedText();

// Convenience for the controls: the text on the clipboard (false if none),
// and putting text there (opens and closes the clipboard itself).
bool ClipboardText(std::u16string* text);
bool ClipboardText(secure::SecretText* text);
bool SetClipboardText(HWND owner, std::u16string_view text);

}  // namespace platform
