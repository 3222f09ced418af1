/*
 * Holds the single function-local SharedObjects and builds the safe's path from the program
 * folder.
 */
#include "screens/folders/SharedObjects.h"

#include "shell/DeviceProfile.h"

SharedObjects& Shared() {
    static SharedObjects objects;
    return objects;
}

std::u16string SafePath() {
    char16_t folder[DeviceProfile::kMaxPath] = {};
    ProgramFolder(folder);
    return std::u16string(folder) + u"\\Safe";
}
