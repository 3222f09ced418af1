#include "platform/controls/SdlClipboard.h"

#include <SDL.h>

#include "platform/gfx/Utf.h"

namespace platform {

bool SdlClipboard::GetText(std::u16string* text) {
    if (!SDL_HasClipboardText())
        return false;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8)
        return false;
    *text = Utf8ToUtf16(utf8);
    SDL_free(utf8);
    return true;
}

void SdlClipboard::SetText(const std::u16string& text) {
    SDL_SetClipboardText(Utf16ToUtf8(text).c_str());
}

}  // namespace platform
