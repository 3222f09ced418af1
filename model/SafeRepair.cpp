// SafeDatabase: writing a repaired safe from what a damaged one can read.
#include "arkstore/Arkstore.h"
#include "model/SafeDatabase.h"
#include "model/SafeFiles.h"
#include "platform/system/DevicePaths.h"

bool SafeDatabase::Repair(const char16_t* password) {
    MArkExtendedAccess* extended = engine_ ? engine_->GetExtendedAccess() : nullptr;
    if (!extended || !password || devicePath_.empty())
        return false;
    const std::u16string repaired = RepairedSafePath(devicePath_);
    // Leftovers of an earlier attempt that never reached the switch.
    for (const char16_t* ext : kSafeExtensions)
        if (SafeFileExists(repaired + ext) && !SetAsideFile(repaired + ext))
            return false;
    const std::u16string hostRepaired =
        platform::FromUtf8(platform::DeviceToHostPath(repaired.c_str()));
    if (extended->WriteReadableCopy(hostRepaired.c_str(), password) < 0)
        return false;
    // The engine holds the files (and their lock) until it ends.
    const std::u16string path = devicePath_;
    Close();
    const bool switched =
        SwitchToRepairedSafe(path, repaired) || FinishRepairSwitch(path, repaired);
    if (!Open(path.c_str()) || !CheckPassword(password))
        return false;
    return switched && !IsReadOnly();
}
