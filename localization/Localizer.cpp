/*
 * Finds the installed languages by listing the loc folder. It builds one string table by layering
 * English, the chosen language and their brand files, and loads an optional resource-only module
 * for the language. Initialise tries the device language first, then the stored "Lang" or the
 * first-start chooser; every later change of language goes through LoadLanguage. AppLocalizer
 * holds the single instance, created on first use.
 */
#include "localization/Localizer.h"

#include <cstdio>
#include <vector>

#include "platform/resources/Resources.h"
#include "platform/system/FileApi.h"
#include "platform/system/Locale.h"
#include "shell/SettingsStore.h"

namespace {

// The whole file, through the platform's file calls (device paths).
bool ReadWholeFile(const std::u16string& path, std::vector<char>& bytes) {
    HANDLE file =
        CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bytes.clear();
    char chunk[8192];
    DWORD read = 0;
    bool ok = true;
    // Reading stops at a zero-byte read (end of file) or a failed read. A failed read returns
    // false and leaves whatever was read in bytes; an empty file gives true and no bytes.
    while ((ok = ReadFile(file, chunk, sizeof chunk, &read, nullptr)) && read > 0)
        bytes.insert(bytes.end(), chunk, chunk + read);
    CloseHandle(file);
    return ok;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::u16string Ascii(const char* text) {
    std::u16string out;
    for (; *text; ++text)
        out.push_back(static_cast<char16_t>(*text));
    return out;
}

}  // namespace

Localizer::~Localizer() {
    ReleaseModule();
}

void Localizer::Configure(const std::u16string& installFolder, SettingsStore* settings) {
    folder_ = installFolder;
    settings_ = settings;
}

std::u16string Localizer::FilePath(const char* prefix, uint32_t language) const {
    char name[32];
    // The id is written as four uppercase hex digits, e.g. 1033 gives "\loc\loc.0409.txt" under
    // the folder.
    std::snprintf(name, sizeof name, "\\loc\\%s.%04X.txt", prefix, language & 0xFFFF);
    return folder_ + Ascii(name);
}

bool Localizer::DiscoverLanguages() {
    installed_.clear();
    WIN32_FIND_DATA found;
    HANDLE search = FindFirstFile((folder_ + u"\\loc\\loc.????.txt").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do {
        // The digits after "loc.", up to the first character that is not one.
        uint32_t value = 0;
        // Index 4 is the first character after "loc.". For example, "loc.040C.txt" gives 0x40C
        // (1036), and a name whose first digit is not hex gives 0 and is skipped.
        for (size_t i = 4; i < 8 && found.cFileName[i] && HexDigit(found.cFileName[i]) >= 0; ++i)
            value = value * 16 + static_cast<uint32_t>(HexDigit(found.cFileName[i]));
        if (value != 0)
            installed_.insert(value);
    } while (FindNextFile(search, &found));
    FindClose(search);
    return !installed_.empty();
}

bool Localizer::LoadStrings(uint32_t language) {
    if (!installed_.count(language))
        return false;
    std::vector<char> bytes;
    if (!ReadWholeFile(FilePath("loc", language), bytes))
        return false;
    ParseStringFile(bytes.data(), bytes.size(), strings_);
    // The table is never cleared, so this is true whenever an earlier load left strings in it,
    // even if this file added none.
    return !strings_.empty();
}

void Localizer::LoadBrand(uint32_t language) {
    std::vector<char> bytes;
    // A missing brand file is ignored, and a brand file need not belong to a language in
    // installed_.
    if (ReadWholeFile(FilePath("brand", language), bytes))
        ParseStringFile(bytes.data(), bytes.size(), strings_);
}

void Localizer::ReleaseModule() {
    if (resourceModule_)
        FreeLibrary(resourceModule_);
    resourceModule_ = nullptr;
}

bool Localizer::LoadResourceModule(uint32_t language) {
    ReleaseModule();
    // Language 0 and English use the program's own resources, which counts as success.
    if (language == 0 || language == kEnglish)
        return true;
    char16_t name[16];
    const char* hex = "0123456789abcdef";
    const char16_t prefix[] = u"loc_zf.";
    size_t n = 0;
    for (; prefix[n]; ++n)
        name[n] = prefix[n];
    for (int shift = 12; shift >= 0; shift -= 4)
        name[n++] = static_cast<char16_t>(hex[(language >> shift) & 0xF]);
    name[n] = u'\0';
    resourceModule_ = LoadLibraryEx(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return resourceModule_ != nullptr;
}

bool Localizer::LoadLanguage(uint32_t language, bool remember) {
    language_ = language;
    // "Lang" is written before loading, so a language whose strings fail to load is still stored.
    if (remember && settings_)
        settings_->WriteDword(u"Lang", language);
    // English loads first, so the chosen language overrides it key by key and keys it lacks keep
    // their English text. The brand files load after the strings and override both.
    bool result = LoadStrings(kEnglish);
    if (language != kEnglish)
        result = LoadStrings(language);
    LoadBrand(kEnglish);
    if (language != kEnglish)
        LoadBrand(language);
    LoadResourceModule(language);
    return result;
}

bool Localizer::Initialise(HWND parent, bool ask) {
    if (!DiscoverLanguages())
        return false;
    const uint32_t device = GetSystemDefaultLCID() & 0xFFFF;
    // This fails when the device language has no installed string file. English is then set and
    // the module is released.
    if (!LoadLanguage(device, false)) {
        language_ = kEnglish;
        LoadStrings(kEnglish);
        LoadBrand(kEnglish);
        ReleaseModule();
    }
    uint32_t chosen = device;
    if (ask) {
        DWORD stored = 0;
        // With no stored "Lang" the chooser decides. True is returned without checking its
        // outcome, even when no chooser is set.
        if (!settings_ || !settings_->ReadDword(u"Lang", stored)) {
            if (chooser_)
                chooser_(parent);
            return true;
        }
        chosen = stored;
    }
    // Only a call with a parent window stores the loaded language.
    const bool remember = parent != nullptr;
    if (!LoadLanguage(chosen, remember))
        return LoadLanguage(kEnglish, remember);
    return true;
}

bool Localizer::Lookup(const char* key, char16_t* buffer, size_t capacity) const {
    if (!buffer || !key || capacity == 0)
        return false;
    buffer[0] = u'\0';
    const auto it = strings_.find(key);
    if (it == strings_.end())
        return false;
    size_t n = it->second.size() < capacity - 1 ? it->second.size() : capacity - 1;
    // A cut never keeps the first half of a surrogate pair alone.
    if (n > 0 && n < it->second.size() && it->second[n - 1] >= 0xD800 && it->second[n - 1] < 0xDC00)
        --n;
    it->second.copy(buffer, n);
    buffer[n] = u'\0';
    return true;
}

std::u16string Localizer::Text(const char* key) const {
    if (!key)
        return {};
    const auto it = strings_.find(key);
    return it == strings_.end() ? std::u16string() : it->second;
}

std::u16string Localizer::TextWith(const char* key, std::u16string_view value) const {
    std::u16string text = Text(key);
    if (const size_t at = text.find(u"%s"); at != std::u16string::npos)
        text.replace(at, 2, value);
    return text;
}

HMODULE Localizer::DialogModule(uint16_t id) const {
    if (resourceModule_ && FindResource(resourceModule_, MAKEINTRESOURCE(id), RT_DIALOG))
        return resourceModule_;
    return GetModuleHandle(nullptr);
}

Localizer& AppLocalizer() {
    static Localizer localizer;
    return localizer;
}
