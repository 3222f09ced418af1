// The desktop clipboard through SDL2, for the SDL backend: plug it in with
// SetClipboardBridge while SDL's video subsystem is running.
#pragma once

#include "platform/controls/Clipboard.h"

namespace platform {

class SdlClipboard : public ClipboardBridge {
public:
    bool GetText(std::u16string* text) override;
    void SetText(const std::u16string& text) override;
};

}  // namespace platform
