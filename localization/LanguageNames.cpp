// Localizer: display names of the installed languages.
#include <cstdio>

#include "localization/Localizer.h"
#include "platform/system/Locale.h"

namespace {

// Lowercase letters of Basic Latin, Latin-1, Cyrillic and Greek become capitals by fixed offsets,
// e.g. 0x451 minus 80 gives 0x401. The characters 0xF7 and final sigma 0x3C2 are returned
// unchanged.
char16_t UpperFirst(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return static_cast<char16_t>(c - 32);
    return c;
}

}  // namespace

void Localizer::LanguageNames(std::map<uint32_t, std::u16string>& names) const {
    for (uint32_t id : installed_) {
        char16_t buffer[128];
        std::u16string name;
        if (GetLocaleInfo(id, LOCALE_SLANGUAGE, buffer, 128) > 0 && buffer[0]) {
            name = buffer;
        } else if (id == 1028) {
            name = u"Chinese Traditional";
        } else if (id == 2052) {
            name = u"Chinese Simplified";
        } else {
            char ascii[16];
            // Without a platform name or a built-in name, the id is shown in hex, e.g. 1043
            // becomes "Language 0413".
            std::snprintf(ascii, sizeof ascii, "Language %04X", id & 0xFFFF);
            for (const char* p = ascii; *p; ++p)
                name.push_back(static_cast<char16_t>(*p));
        }
        if (!name.empty())
            name[0] = UpperFirst(name[0]);
        // Names are cut to 127 units, and an entry already in the map for this id is replaced.
        names[id] = name.substr(0, 127);
    }
}
