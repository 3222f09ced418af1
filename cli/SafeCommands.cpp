// The commands on the safe as a whole: passwd (a new master password, the
// data re-keyed and a new sync key, as the program's change of password
// does) and create (a new, empty safe without the program).
#include <cstdio>
#include <map>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/InputValues.h"
#include "cli/Unlock.h"
#include "localization/Localizer.h"
#include "model/SafeDatabase.h"
#include "model/SafeFiles.h"
#include "model/sync/PasswordChange.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/Registry.h"
#include "platform/system/RegistryStore.h"
#include "shell/SettingsStore.h"

namespace cli {

namespace {

// The new password twice (terminal or the next two lines); exit 64 when
// it is empty or the two differ.
void ReadNewPassword(const CliEnvironment& env, secure::SecretText& password) {
    secure::SecretText again;
    ReadSecretLine(env, "New password: ", password);
    ReadSecretLine(env, "New password again: ", again);
    if (password.empty())
        throw CliError(kExitUsage, "the new password cannot be empty");
    if (password != again)
        throw CliError(kExitUsage, "the two new passwords differ; nothing was changed");
}

// The language ids of the interface languages, as the program stores them.
uint32_t LanguageId(const std::string& code) {
    static const std::map<std::string, uint32_t> ids = {
        {"en", Localizer::kEnglish}, {"de", 1031}, {"fr", 1036}, {"ru", 1049}, {"es", 3082}};
    const auto it = ids.find(code);
    if (it == ids.end())
        throw CliError(kExitUsage, "--language is en, de, fr, es or ru, not \"" + code + "\"");
    return it->second;
}

// The program's "Lang" setting in the device's registry, as its language
// dialog leaves it at the first start.
bool WriteLanguage(uint32_t language) {
    platform::RegistryStore::Instance().SetFile(platform::DeviceFolder() + "/registry.dat");
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, nullptr, 0, 0, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD value = language;
    const bool written =
        RegSetValueEx(key, u"Lang", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                      sizeof value) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

void RemoveNewSafe(const SafeLocation& location) {
    for (const char16_t* extension : kSafeExtensions)
        std::remove((location.HostPath() + platform::ToUtf8(extension)).c_str());
}

}  // namespace

int PasswdCommand(const CommandLine& line, const CliEnvironment& env) {
    secure::SecretText old, password;
    // The replica file records the new sync key's clock.
    auto session = OpenUnlocked(SafeSession::Mode::kWrite, env, line, &old, true);
    SafeDatabase& database = session->Database();
    if (database.IsReadOnly())
        throw CliError(kExitDamaged,
                       "the safe is damaged and read-only; open it in zafora to repair it first\n" +
                           DescribeDamage(database.Damage()));
    ReadNewPassword(env, password);
    if (!safesync::ChangePasswordAndSyncKey(database, old.c_str(), password.c_str()))
        throw CliError(kExitDamaged,
                       "the password could not be changed; the safe still opens with the old one");
    session->Close();
    *env.out << "Changed the password.\n";
    return kExitDone;
}

int CreateCommand(const CommandLine& line, const CliEnvironment& env) {
    const uint32_t language = line.language.empty() ? 0 : LanguageId(line.language);
    const SafeLocation location = LocateSafe();
    RefuseWhenInUse(location);
    if (SafeDatabase::Exists(location.safePath.c_str()))
        throw CliError(kExitUsage, "the device folder " + location.deviceFolder +
                                       " holds a safe already; nothing was changed");
    secure::SecretText password;
    ReadNewPassword(env, password);
    // The device folder as the program makes it at its first start.
    std::string error;
    if (!platform::PrepareDeviceFolder(platform::ExecutableFolder(), &error))
        throw CliError(kExitOutput, error);
    SafeDatabase safe(env.engineFactory);
    // Files of an earlier safe whose index is lost are kept, never overwritten.
    if (!MoveAsideOrphanSafeFiles(location.safePath) || !safe.Create(location.safePath.c_str()) ||
        !safe.SetPassword(password.c_str())) {
        safe.Close();
        RemoveNewSafe(location);
        throw CliError(kExitOutput, "cannot make the safe " + location.HostPath());
    }
    safe.Close();
    if (language && !WriteLanguage(language)) {
        RemoveNewSafe(location);
        throw CliError(kExitOutput, "cannot write the language setting into " +
                                        platform::DeviceFolder() + "/registry.dat");
    }
    *env.out << "Made a new safe in " << location.HostPath() << " (no cards yet).\n";
    return kExitDone;
}

}  // namespace cli
