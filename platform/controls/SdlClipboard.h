// The desktop clipboard through SDL2, for the SDL backend: plug it in with
// SetClipboardBridge while SDL's video subsystem and `window` are alive.
//
// On X11, SDL keeps the copied text in a property of the root window
// (SDL_CUTBUFFER) and owns the CLIPBOARD selection through a window of its
// own; Forget gives the selection up (while that window still owns it) and
// deletes the property (while it still holds the text), so the text is
// gone for every other client, not just emptied. Elsewhere Forget
// replaces the text with an empty one.
#pragma once

#include "platform/controls/Clipboard.h"

struct SDL_Window;

namespace platform {

class SdlClipboard : public ClipboardBridge {
public:
    explicit SdlClipboard(SDL_Window* window) : window_(window) {}
    bool GetText(std::u16string* text) override;
    void SetText(std::u16string_view text) override;
    void Forget(std::u16string_view text) override;

private:
    // False when the window is not on X11.
    bool ForgetOnX11(const std::string& utf8);

    SDL_Window* window_;
    unsigned long owner_ = 0;  // X11: the window SDL took the selection with
};

}  // namespace platform
