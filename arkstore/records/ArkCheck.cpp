// The check after an unlock, read-only opens and readable copies.
#include "arkstore/records/ArkDatabase.h"

namespace ark {

void ArkDatabase::GetCheckReport(ArkCheckReport* report) {
    if (report != nullptr)
        *report = report_;
}

int32_t ArkDatabase::OpenReadOnly(const char16_t*, uint32_t) {
    return kArkOpenFailed;  // not yet
}

int32_t ArkDatabase::WriteReadableCopy(const char16_t*, const char16_t*) {
    return kArkOpenFailed;  // not yet
}

}  // namespace ark
