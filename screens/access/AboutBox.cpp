#include "screens/access/AboutBox.h"

#include <string>

#include "localization/Localizer.h"
#include "screens/access/MessageDialog.h"

#ifndef ZAFORA_VERSION
#define ZAFORA_VERSION "0.1.0"
#endif

void ShowAboutBox(HWND owner) {
    std::u16string text = u"Zafora ";
    for (const char* p = ZAFORA_VERSION; *p; ++p)
        text += static_cast<char16_t>(*p);
    text +=
        u"\n\nA personal safe for folders of cards, enciphered under one master password."
        u"\n\nCopyright \u00A9 2026 Quorvane Software. Free to use, copy and change; "
        u"provided as is, without warranty.";
    const std::u16string caption = AppLocalizer().Text("IDS_CAP_ABOUT");
    ShowMessageText(owner, text.c_str(), caption.empty() ? u"About" : caption.c_str(), 0x40);
}
