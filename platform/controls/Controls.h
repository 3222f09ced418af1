// The platform's controls: one call makes their window classes known.
#pragma once

#include "platform/controls/ControlDefs.h"

namespace platform {

// Registers "Edit", "Static" and "SysDateTimePick32". Called by the
// program's start (after the window manager is ready, and again after a
// window-manager Reset in tests); calling it twice does no harm.
void RegisterControlClasses();

}  // namespace platform

// Makes the date picker class available (ICC_DATE_CLASSES); TRUE.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
