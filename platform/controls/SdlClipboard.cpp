#include "platform/controls/SdlClipboard.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <climits>
#include <cstring>

#include "platform/gfx/Utf.h"
#include "secure/Wipe.h"

namespace platform {
namespace {

// SDL's copies of clipboard text are wiped before SDL frees them.
void FreeSdlText(char* text) {
    if (!text)
        return;
    secure::Wipe(text, std::strlen(text));
    SDL_free(text);
}

#if defined(SDL_VIDEO_DRIVER_X11)
Display* X11Display(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}
#endif

}  // namespace

bool SdlClipboard::GetText(std::u16string* text) {
    if (!SDL_HasClipboardText())
        return false;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8)
        return false;
    *text = Utf8ToUtf16(utf8);
    FreeSdlText(utf8);
    return true;
}

void SdlClipboard::SetText(std::u16string_view text) {
    std::string utf8 = Utf16ToUtf8(text);
    SDL_SetClipboardText(utf8.c_str());
    secure::WipeString(utf8);
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL owns the selection through a window of its own: remember which.
    if (Display* display = X11Display(window_))
        owner_ = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
#endif
}

void SdlClipboard::Forget(std::u16string_view text) {
    std::string utf8 = Utf16ToUtf8(text);
    if (!ForgetOnX11(utf8)) {
        char* now = SDL_GetClipboardText();
        if (now && utf8 == now)
            SDL_SetClipboardText("");
        FreeSdlText(now);
    }
    secure::WipeString(utf8);
}

bool SdlClipboard::ForgetOnX11(const std::string& utf8) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = X11Display(window_);
    if (!display)
        return false;
    // Only a selection still owned by the window SDL took it with is ours.
    for (const char* name : {"CLIPBOARD", "PRIMARY"}) {
        const Atom selection = XInternAtom(display, name, False);
        const ::Window owner = XGetSelectionOwner(display, selection);
        if (owner != None && owner == static_cast<::Window>(owner_))
            XSetSelectionOwner(display, selection, None, CurrentTime);
    }
    owner_ = 0;
    // SDL serves the selection from this property; another SDL program may
    // have put its own text there since, which stays.
    const Atom cut = XInternAtom(display, "SDL_CUTBUFFER", True);
    const ::Window root = DefaultRootWindow(display);
    if (cut != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, root, cut, 0, LONG_MAX / 4, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            if (format == 8 && after == 0 && count == utf8.size() &&
                std::memcmp(data, utf8.data(), count) == 0)
                XDeleteProperty(display, root, cut);
            secure::Wipe(data, format == 8 ? count : 0);
            XFree(data);
        }
    }
    XFlush(display);
    return true;
#else
    (void)utf8;
    return false;
#endif
}

}  // namespace platform
