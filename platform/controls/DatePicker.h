// The platform's date picker ("SysDateTimePick32"): shows a date in a
// format (DTM_SETFORMAT; null: the user locale's short date), lets the user change day,
// month and year with Left / Right (field), Up / Down (value) and digits,
// or with the stylus (tap a field, then the arrows at the right edge), and
// answers DTM_GETSYSTEMTIME / DTM_SETSYSTEMTIME (GDT_VALID only; an
// impossible date is refused). Each change sends the parent WM_NOTIFY with
// DTN_DATETIMECHANGE. It starts on today's local date. The parent colours
// it through WM_CTLCOLOREDIT.
#pragma once

#include "platform/controls/ControlDefs.h"

struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags = 0;
    SYSTEMTIME st;
};

namespace platform {

void RegisterDatePickerClass();

}  // namespace platform
