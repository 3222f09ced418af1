// The device profile that the toolkit scales and finds its pictures by.
#pragma once

#include "shell/DeviceProfile.h"

// The program's profile (borrowed; must outlive every control). Until one
// is set, a profile of the current screen is made on first use.
DeviceProfile& AppProfile();
void SetAppProfile(DeviceProfile* profile);
