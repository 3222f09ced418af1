// The platform's own message box: a modal box over the screen with an icon
// (MB_ICONERROR, MB_ICONWARNING, MB_ICONQUESTION, MB_ICONINFORMATION), the
// text wrapped to fit, and the buttons of the MB_ type (OK, OK/Cancel,
// Yes/No, Yes/No/Cancel, Retry/Cancel, Abort/Retry/Ignore). Enter presses
// the default button (MB_DEFBUTTON1/2), Left and Right move between the
// buttons, Escape or Back answer Cancel or No where the box has one. The
// owner (may be null) is disabled meanwhile. A WM_QUIT ends the box with
// 0 and is passed on to the loops below.
#pragma once

#include "platform/controls/ControlDefs.h"

// Returns IDOK, IDCANCEL, IDYES, IDNO, IDRETRY, IDABORT or IDIGNORE; 0 when
// the box could not be shown.
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT flags);
