// The clipboard: Unicode text in and out.
//
// The usual sequence: OpenClipboard, EmptyClipboard, SetClipboardData with
// memory from LocalAlloc (the clipboard takes it over), CloseClipboard; or
// OpenClipboard, GetClipboardData (memory stays the clipboard's; valid until
// the clipboard changes), CloseClipboard. CF_TEXT is reported available
// whenever Unicode text is there. A backend with a desktop clipboard plugs
// in a ClipboardBridge: text set here goes to the desktop, and text read
// here comes from it.
#pragma once

#include <string>

#include "platform/controls/ControlDefs.h"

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
    virtual void SetText(const std::u16string& text) = 0;
};

// Not owned; null detaches. The bridge must outlive its use.
void SetClipboardBridge(ClipboardBridge* bridge);

// Convenience for the controls: the text on the clipboard (false if none),
// and putting text there (opens and closes the clipboard itself).
bool ClipboardText(std::u16string* text);
bool SetClipboardText(HWND owner, const std::u16string& text);

}  // namespace platform
