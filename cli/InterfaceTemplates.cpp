/*
 * Loads the built-in card templates in the language chosen in zafora. ChosenLanguage points the
 * registry store at the device folder's registry.dat and reads the "Lang" value, falling back to
 * English. LoadBuiltInTemplates registers the compiled-in resources once, points module lookup at
 * the program folder, and loads a language module. A SafeDatabase without an engine then reads the
 * template records from that module.
 */
#include "cli/InterfaceTemplates.h"

#include "localization/Localizer.h"
#include "model/SafeDatabase.h"
#include "platform/resources/Resources.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/Registry.h"
#include "platform/system/RegistryStore.h"
#include "resources/ProgramResources.h"
#include "shell/SettingsStore.h"

namespace cli {

uint32_t ChosenLanguage() {
    // This must come before RegOpenKeyEx, so that the registry calls read the device folder's
    // registry.dat.
    platform::RegistryStore::Instance().SetFile(platform::DeviceFolder() + "/registry.dat");
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, 0, &key) != ERROR_SUCCESS)
        return Localizer::kEnglish;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG result =
        RegQueryValueEx(key, u"Lang", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A "Lang" value of any other size is ignored, as is a failed read; both give English.
    return result == ERROR_SUCCESS && size == sizeof value ? value : Localizer::kEnglish;
}

std::unique_ptr<TemplateList> LoadInterfaceTemplates() {
    return LoadBuiltInTemplates(ChosenLanguage());
}

std::unique_ptr<TemplateList> LoadBuiltInTemplates(uint32_t language) {
    // The English templates are compiled in.
    static const bool registered = (RegisterZaforaResources(), true);
    (void)registered;
    const std::u16string programFolder =
        platform::FromUtf8(platform::DeviceToHostPath(platform::ProgramFolderDevicePath()));
    platform::SetModuleSearchFolder(programFolder.c_str());
    Localizer texts;
    // When the chosen language's module cannot be loaded, the English one is tried instead.
    if (!texts.LoadResourceModule(language))
        texts.LoadResourceModule(Localizer::kEnglish);
    SafeDatabase builtIn;  // no engine: only the built-in templates
    builtIn.SetModuleSource([&texts] { return texts.ResourceModule(); });
    auto list = std::make_unique<TemplateList>();
    // A failed load may leave a partial list behind, so a fresh empty list replaces it; the caller
    // refuses an empty list.
    if (!builtIn.LoadTemplates(SafeDatabase::kTemplateRecords, list.get()))
        list = std::make_unique<TemplateList>();
    return list;
}

}  // namespace cli
