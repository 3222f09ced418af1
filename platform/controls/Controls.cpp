/*
 * Registers the edit, static and date-picker window classes together, and backs
 * InitCommonControlsEx with that same registration for any non-null request.
 */
#include "platform/controls/Controls.h"

#include "platform/controls/DatePicker.h"
#include "platform/controls/EditControl.h"
#include "platform/controls/StaticControl.h"

namespace platform {

void RegisterControlClasses() {
    RegisterEditClass();
    RegisterStaticClass();
    RegisterDatePickerClass();
}

}  // namespace platform

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    if (!init)
        return FALSE;
    platform::RegisterControlClasses();
    return TRUE;
}
