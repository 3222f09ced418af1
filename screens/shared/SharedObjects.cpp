/*
 * Defines SharedObjects' special members where the owned types are complete, and Shared(), a
 * function-local static made on its first call. SafePath builds the safe's path from the program
 * folder.
 */
#include "screens/shared/SharedObjects.h"

#include "model/FindIndex.h"
#include "model/FolderList.h"
#include "model/TemplateList.h"
#include "shell/DeviceProfile.h"
#include "ui/IconPack.h"
#include "ui/SkinImage.h"

// Out of line, where the owned types are complete.
SharedObjects::SharedObjects() = default;
SharedObjects::~SharedObjects() = default;
SharedObjects::SharedObjects(SharedObjects&&) noexcept = default;
SharedObjects& SharedObjects::operator=(SharedObjects&&) noexcept = default;

SharedObjects& Shared() {
    static SharedObjects objects;
    return objects;
}

// ProgramFolder fills a fixed buffer of DeviceProfile::kMaxPath characters, and "\Safe" is added
// without an extension.
std::u16string SafePath() {
    char16_t folder[DeviceProfile::kMaxPath] = {};
    ProgramFolder(folder);
    return std::u16string(folder) + u"\\Safe";
}
