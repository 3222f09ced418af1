// The program's localized texts: the current language, the installed
// languages, the string table and the language resource module.
//
// The table is never emptied: each load lays English and then the chosen
// language over what is there, and the brand files over both, so a key only
// an earlier language defined keeps that text. Files are found under the
// installation folder: <folder>\loc\loc.XXXX.txt and brand.XXXX.txt (upper-
// case hexadecimal language id); the resource module "loc_zf.xxxx" through
// the module search. Only the user-interface thread uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "localization/MenuEntry.h"
#include "localization/StringFile.h"
#include "platform/Types.h"

class SettingsStore;

class Localizer {
public:
    static constexpr uint32_t kEnglish = 1033;

    Localizer() = default;
    Localizer(const Localizer&) = delete;
    Localizer& operator=(const Localizer&) = delete;
    virtual ~Localizer();

    // Where the texts are (device path, no trailing backslash) and where
    // "Lang" is kept (borrowed; may be null: nothing is remembered).
    void Configure(const std::u16string& installFolder, SettingsStore* settings);
    // Runs the first-start language choice; called by Initialise when "Lang"
    // is missing. Unset: no choice is offered.
    void SetLanguageChooser(std::function<void(HWND parent)> chooser) {
        chooser_ = std::move(chooser);
    }

    // Fills the object at start. False when no string file is installed.
    bool Initialise(HWND parent, bool ask);
    // Makes language current; remember stores it as "Lang". The result is
    // that of loading the language's string file.
    bool LoadLanguage(uint32_t language, bool remember);

    // Copies the key's text, cut to capacity - 1 characters; a missing key
    // gives "" and false. False without touching anything for a null buffer
    // or key, or capacity 0.
    bool Lookup(const char* key, char16_t* buffer, size_t capacity) const;
    // The key's text, or "" when missing.
    std::u16string Text(const char* key) const;
    // The key's text with its first "%s" replaced by `value`.
    std::u16string TextWith(const char* key, std::u16string_view value) const;

    uint32_t CurrentLanguage() const { return language_ ? language_ : kEnglish; }
    const std::set<uint32_t>& InstalledLanguages() const { return installed_; }
    // Display names of the installed languages, by id.
    void LanguageNames(std::map<uint32_t, std::u16string>& names) const;
    HMODULE ResourceModule() const { return resourceModule_; }
    // The module that holds dialog template id: the language module when it
    // has one, otherwise the program's own.
    HMODULE DialogModule(uint16_t id) const;

    // Rebuilds menu from table (count rows). Rows whose key is missing are
    // left out; provider (may be null) hides or greys top-level rows.
    void FillMenu(HMENU menu, const MenuEntry* table, size_t count, MenuItemState* provider) const;
    // Runs dialog template id modally, from the language module when it has
    // that template, else from the program's resources.
    intptr_t RunDialog(uint16_t id, HWND parent, DLGPROC proc, LPARAM param) const;

    bool DiscoverLanguages();
    bool LoadStrings(uint32_t language);
    void LoadBrand(uint32_t language);
    bool LoadResourceModule(uint32_t language);

private:
    std::u16string FilePath(const char* prefix, uint32_t language) const;
    void ReleaseModule();

    uint32_t language_ = 0;
    std::set<uint32_t> installed_;
    StringTable strings_;
    HMODULE resourceModule_ = nullptr;
    std::u16string folder_;  // device path
    SettingsStore* settings_ = nullptr;
    std::function<void(HWND)> chooser_;
};

// The program's one Localizer.
Localizer& AppLocalizer();
