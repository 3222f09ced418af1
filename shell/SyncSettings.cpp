/*
 * Keeps the sync settings as two values under the settings key, opening a SettingsStore for each
 * read or write and closing it afterwards. Stored values that are missing, unexpected or invalid
 * fall back to the defaults, and the default name comes from the host name.
 */
#include "shell/SyncSettings.h"

#include <unistd.h>
#include <climits>
#include <iterator>

#include "platform/Messages.h"
#include "platform/system/DevicePaths.h"
#include "shell/SettingsStore.h"

namespace {

constexpr const char16_t* kSyncOnValue = u"SyncOn";
constexpr const char16_t* kDeviceNameValue = u"SyncDeviceName";

// A UTF-8 text cut to at most `bytes` bytes without splitting a character.
std::string CutUtf8(std::string text, size_t bytes) {
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

}  // namespace

SyncSettings ReadSyncSettings() {
    SyncSettings settings;
    SettingsStore store;
    if (!store.Open(HKEY_LOCAL_MACHINE, kSettingsKeyPath))
        return settings;
    DWORD on = 0;
    if (store.ReadDword(kSyncOnValue, on))
        settings.enabled = on == 1;
    // Room for 64 UTF-16 units plus the terminator; a longer stored name fails to read, and the
    // default name then applies.
    char16_t name[kMaxDeviceNameBytes + 1] = {};
    if (store.ReadString(kDeviceNameValue, name, std::size(name)) && IsValidDeviceName(name))
        settings.deviceName = name;
    store.Close();
    return settings;
}

bool WriteSyncSettings(const SyncSettings& settings) {
    SettingsStore store;
    if (!store.Open(HKEY_LOCAL_MACHINE, kSettingsKeyPath))
        return false;
    bool ok = store.WriteDword(kSyncOnValue, settings.enabled ? 1 : 0);
    // An empty name removes the stored value so that the default is in force; a failed delete does
    // not change the result.
    if (settings.deviceName.empty())
        store.DeleteValue(kDeviceNameValue);
    else
        ok = ok && store.WriteString(kDeviceNameValue, settings.deviceName.c_str());
    store.Close();
    return ok;
}

std::u16string DefaultDeviceName() {
    char host[HOST_NAME_MAX + 1] = {};
    // The last byte of host is never written by gethostname, so the name stays terminated even
    // when it is cut.
    if (gethostname(host, sizeof host - 1) != 0 || !host[0])
        return u"Zafora";
    std::u16string name = platform::FromUtf8(CutUtf8(host, kMaxDeviceNameBytes));
    return IsValidDeviceName(name) ? name : u"Zafora";
}

std::u16string DeviceNameInForce(const SyncSettings& settings) {
    return settings.deviceName.empty() ? DefaultDeviceName() : settings.deviceName;
}

bool IsValidDeviceName(const std::u16string& name) {
    if (name.find_first_not_of(u' ') == std::u16string::npos)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return false;
        // Surrogates only in pairs.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    // Counted in UTF-8: 21 characters of three bytes each (63 bytes) pass, and 22 (66 bytes) fail.
    return platform::ToUtf8(name).size() <= kMaxDeviceNameBytes;
}
