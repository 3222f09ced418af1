// Dialogs: windows run from templates with a dialog procedure.
//
// A modal dialog (DialogBoxParam / DialogBoxIndirectParam) disables its
// owner, runs its own message loop until EndDialog, then enables the owner,
// destroys the dialog and returns the value given to EndDialog. Modal loops
// nest. A WM_QUIT that reaches a modal loop ends that dialog (result 0
// unless EndDialog ran) and is posted again, so every loop below it ends
// too and the outermost GetMessage returns 0 with the exit code.
//
// The template is the layer's parsed form (platform/resources
// DialogTemplate): sizes are in dialog units, converted with the layer's
// base units (a dialog unit is a quarter of the average character width
// across and an eighth of the character height down).
#pragma once

#include "platform/Types.h"
#include "platform/resources/DialogTemplate.h"
#include "platform/window/WindowApi.h"

using DLGTEMPLATE = platform::DialogTemplate;
using LPCDLGTEMPLATE = const DLGTEMPLATE*;

namespace platform {

// What a dialog window keeps beside its window.
struct DialogState {
    DLGPROC proc = nullptr;
    LRESULT msgResult = 0;  // DWL_MSGRESULT
    LONG_PTR user = 0;      // DWL_USER
    bool ended = false;
    INT_PTR result = 0;
    bool modal = false;
    Window* defaultFocus = nullptr;
};

// Dialog units to pixels for the layer's dialog font.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

}  // namespace platform

// Runs a modal dialog; -1 when the template or the window cannot be made.
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner,
                               DLGPROC proc, LPARAM param);
// The same with the template found as resource type RT_DIALOG in `instance`
// (null: the program's resources).
INT_PTR DialogBoxParam(HINSTANCE instance, LPCTSTR templateName, HWND owner, DLGPROC proc,
                       LPARAM param);
// A modeless dialog: created, initialised and shown; the caller's loop runs it.
HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner,
                               DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
// The dialog manager's keyboard handling for `dialog` and its controls:
// Tab moves between WS_TABSTOP controls, Enter sends WM_COMMAND IDOK and
// Escape IDCANCEL to the dialog, arrows move the focus among the controls
// when there is another to go to, unless the control asks for the key
// (WM_GETDLGCODE). TRUE when the message was handled (dispatched or
// consumed); FALSE when it does not belong to the dialog.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
BOOL SetDlgItemText(HWND dialog, int id, LPCTSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPTSTR buffer, int capacity);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL MapDialogRect(HWND dialog, RECT* rect);
