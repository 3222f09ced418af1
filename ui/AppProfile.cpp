/*
 * Hands out the profile set by SetAppProfile, or else one built on first use for the module's own
 * instance.
 */
#include "ui/AppProfile.h"

#include <memory>

#include "platform/resources/Resources.h"

namespace {
DeviceProfile* appProfile = nullptr;
std::unique_ptr<DeviceProfile> fallbackProfile;
}  // namespace

DeviceProfile& AppProfile() {
    if (appProfile)
        return *appProfile;
    if (!fallbackProfile)
        fallbackProfile = std::make_unique<DeviceProfile>(GetModuleHandle(nullptr));
    return *fallbackProfile;
}

void SetAppProfile(DeviceProfile* profile) {
    appProfile = profile;
    // Any reference to the fallback becomes invalid here; after a null profile the next call
    // builds a new one.
    fallbackProfile.reset();
}
