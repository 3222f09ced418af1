#include "screens/access/AboutBox.h"

#include <string>

#include "localization/Localizer.h"
#include "screens/access/MessageDialog.h"

#ifndef ZAFORA_VERSION
#define ZAFORA_VERSION "0.1.0"
#endif

void ShowAboutBox(HWND owner) {
    std::u16string version;
    for (const char* p = ZAFORA_VERSION; *p; ++p)
        version += static_cast<char16_t>(*p);
    // The text comes from the current language's string file; "%s" is the
    // version. Without the key only the name and version are shown.
    std::u16string text = AppLocalizer().Text("IDS_ABOUT_TEXT");
    if (text.empty())
        text = u"Zafora %s";
    if (const size_t at = text.find(u"%s"); at != std::u16string::npos)
        text.replace(at, 2, version);
    const std::u16string caption = AppLocalizer().Text("IDS_CAP_ABOUT");
    ShowMessageText(owner, text.c_str(), caption.empty() ? u"About" : caption.c_str(), 0x40);
}
