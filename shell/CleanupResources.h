// First-start clean-up: deletes the pictures and packs of the data folder
// that are meant for other screens, once ("Cleanup" in the settings).
// Deletes only plain files directly inside the program's data folder.
#pragma once

class DeviceProfile;
class SettingsStore;

void CleanupResources(const DeviceProfile& profile, SettingsStore& settings);
// Deletes every file of the data folder whose name matches the wildcard
// pattern, except the one named `keep` (when given; letter case ignored).
void DeleteMatching(const char16_t* pattern, const char16_t* keep = nullptr);
