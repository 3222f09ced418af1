/*
 * Emulates the local-memory and clipboard calls over one process-wide State. LocalAlloc records
 * each block's size in a map, so LocalSize can bound the search for a terminator and LocalFree can
 * wipe exactly that many bytes and refuse blocks it never handed out. SetClipboardData adopts the
 * caller's block, keeps a SecretText of it as the program's last copy, and passes it to the bridge
 * and the listener. Reads go through Pull, which replaces the kept block with the bridge's text
 * whenever they differ, so with a bridge the desktop is the source. ForgetCopiedText drops the
 * kept block only while it still equals that copy.
 */
#include "platform/controls/Clipboard.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

// A function-local static, built on first use, so LocalAlloc works from any static initialiser.
std::unordered_map<void*, size_t>& Allocations() {
    static std::unordered_map<void*, size_t> live;
    return live;
}

struct State {
    bool open = false;
    HWND owner = nullptr;
    HLOCAL text = nullptr;  // CF_UNICODETEXT, owned
    platform::ClipboardBridge* bridge = nullptr;
    secure::SecretText copied;  // the program's last copy
    bool holding = false;
    platform::CopyListener listener = nullptr;
};

State& Clip() {
    static State s;
    return s;
}

// Freeing through LocalFree wipes the old text before its memory goes back.
void Drop() {
    if (Clip().text)
        LocalFree(Clip().text);
    Clip().text = nullptr;
}

// Refreshes the kept text from the desktop, when a bridge is attached.
void Pull() {
    State& s = Clip();
    if (!s.bridge)
        return;
    std::u16string text;
    // When the bridge reports no text, the kept block is left as it was.
    if (!s.bridge->GetText(&text))
        return;
    // Replacing only on a difference keeps the pointer an earlier GetClipboardData returned valid
    // while the desktop is unchanged; if the allocation fails, the clipboard ends up holding
    // nothing.
    if (!s.text || text != static_cast<const char16_t*>(s.text)) {
        Drop();
        HLOCAL mem = LocalAlloc(LPTR, (text.size() + 1) * sizeof(char16_t));
        if (mem)
            std::memcpy(mem, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        s.text = mem;
    }
    secure::WipeString(text);
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, size_t bytes) {
    // A zero-byte request still gets one byte, but 0 is recorded, so LocalSize reports 0 and
    // SetClipboardData refuses such a block.
    void* p = (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                      : std::malloc(bytes ? bytes : 1);
    if (p)
        Allocations()[p] = bytes;
    return p;
}

HLOCAL LocalFree(HLOCAL memory) {
    if (!memory)
        return nullptr;
    auto it = Allocations().find(memory);
    // A block from elsewhere comes back unchanged; a non-null result means nothing was freed.
    if (it == Allocations().end())
        return memory;  // not ours: refused
    secure::Wipe(memory, it->second);
    Allocations().erase(it);
    std::free(memory);
    return nullptr;
}

size_t LocalSize(HLOCAL memory) {
    auto it = Allocations().find(memory);
    return it == Allocations().end() ? 0 : it->second;
}

BOOL OpenClipboard(HWND owner) {
    // Opens do not nest: a second open fails until CloseClipboard.
    if (Clip().open)
        return FALSE;
    Clip().open = true;
    Clip().owner = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!Clip().open)
        return FALSE;
    Clip().open = false;
    Clip().owner = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!Clip().open)
        return FALSE;
    Drop();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    State& s = Clip();
    if (!s.open || format != CF_UNICODETEXT || !data)
        return nullptr;
    const size_t bytes = LocalSize(data);
    if (bytes < sizeof(char16_t))
        return nullptr;
    // The text ends at its terminator, or at the end of the block.
    const auto* text = static_cast<char16_t*>(data);
    // Example: a 10-byte block is 5 units; "abc" plus terminator gives length 3, while 5 non-zero
    // units give length 5 and are refused.
    const size_t units = bytes / sizeof(char16_t);
    size_t length = 0;
    while (length < units && text[length])
        ++length;
    if (length == units)
        return nullptr;  // unterminated: refused rather than overrun
    Drop();
    s.text = data;
    // The copy holds length units, without the terminator.
    s.copied.assign(text, length);
    s.holding = true;
    if (s.bridge)
        s.bridge->SetText(s.copied);
    if (s.listener)
        s.listener();
    return data;
}

HANDLE GetClipboardData(UINT format) {
    if (!Clip().open || format != CF_UNICODETEXT)
        return nullptr;
    Pull();
    return Clip().text;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    if (format != CF_UNICODETEXT && format != CF_TEXT)
        return FALSE;
    Pull();
    return Clip().text ? TRUE : FALSE;
}

namespace platform {

void SetClipboardBridge(ClipboardBridge* bridge) {
    Clip().bridge = bridge;
}

void SetCopyListener(CopyListener listener) {
    Clip().listener = listener;
}

bool HoldsCopiedText() {
    return Clip().holding;
}

void ForgetCopiedText() {
    State& s = Clip();
    if (!s.holding)
        return;
    // The kept text is only a cache of the desktop's when a bridge is
    // attached: drop it whenever it is the copy.
    if (s.text && std::u16string_view(static_cast<const char16_t*>(s.text)) == s.copied)
        Drop();
    if (s.bridge)
        s.bridge->Forget(s.copied);
    secure::WipeString(s.copied);
    s.holding = false;
}

namespace {

template <typename String>
bool ReadClipboard(String* out) {
    // Fails while the clipboard is already open elsewhere in the program.
    if (!OpenClipboard(nullptr))
        return false;
    const auto* text = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT));
    if (text && out)
        out->assign(text);
    CloseClipboard();
    // True only when text exists, even with a null out.
    return text != nullptr;
}

}  // namespace

bool ClipboardText(std::u16string* out) {
    return ReadClipboard(out);
}

bool ClipboardText(secure::SecretText* out) {
    return ReadClipboard(out);
}

bool SetClipboardText(HWND owner, std::u16string_view text) {
    if (!OpenClipboard(owner))
        return false;
    // LPTR zero-fills, so the extra unit is already the terminator and memcpy copies just the
    // text.
    HLOCAL mem = LocalAlloc(LPTR, (text.size() + 1) * sizeof(char16_t));
    bool ok = false;
    if (mem) {
        std::memcpy(mem, text.data(), text.size() * sizeof(char16_t));
        EmptyClipboard();
        ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
        // A refused block stays the caller's, so it is freed here.
        if (!ok)
            LocalFree(mem);
    }
    CloseClipboard();
    return ok;
}

}  // namespace platform
