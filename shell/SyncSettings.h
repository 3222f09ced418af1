// This device's sync settings, kept with the program's other settings
// (registry values "SyncOn", a DWORD 0 or 1, and "SyncDeviceName", a string,
// under kSettingsKeyPath): whether the safe syncs through the storage card,
// and the name this device gives itself in its bundles (the label the other
// devices show). Read by the program and, from the device folder's
// registry file, by the command line.
#pragma once

#include <cstddef>
#include <string>

// The folder the bundles go to, on the device.
inline constexpr const char16_t* kSyncFolderDevicePath = u"\\Storage Card\\Zafora Sync";
// A device name is at most this many bytes of UTF-8 (a bundle's label).
inline constexpr size_t kMaxDeviceNameBytes = 64;

struct SyncSettings {
    bool enabled = false;
    std::u16string deviceName;  // empty: the default (DefaultDeviceName)
};

// The stored settings (defaults for values that are missing or unreadable).
SyncSettings ReadSyncSettings();
// Stores both; false when the registry refuses.
bool WriteSyncSettings(const SyncSettings& settings);
// The host's name, cut at a character boundary to kMaxDeviceNameBytes;
// "Zafora" when the host has none.
std::u16string DefaultDeviceName();
// The name in force: the stored one, or the default.
std::u16string DeviceNameInForce(const SyncSettings& settings);
// Whether `name` may be a device name: not only spaces, at most
// kMaxDeviceNameBytes of UTF-8, no control characters, no unpaired
// surrogate (what a bundle's header may carry).
bool IsValidDeviceName(const std::u16string& name);
