// The program's fonts by role: each screen asks for the font of a role and
// gets a size that suits the screen, in the system's own face.
#pragma once

#include "platform/Types.h"

// Roles the screens use (the table holds 19 roles, 0 … 18).
enum FontRole {
    kFontRoleLarge = 3,
    kFontRole7 = 7,
    kFontRoleSmall = 8,
    kFontRoleCaption = 17,
    kFontRoleTitle = 18,
};

// Size in pixels at 120 dots per inch of `role` on the current screen
// (AppProfile's width up to 400 pixels, or wider); 0 for an unknown role.
int FontSize(int role);
// The same for a given screen width.
int FontSizeFor(int role, int screenWidth);

// lfHeight for a size: -(size x dpi / 120) with a reference dpi (a
// character height); with dpi 0 (no window to ask), the size itself.
long FontHeightFor(int size, int dpi);

// A new font of the role (the caller deletes it with DeleteObject). The
// height follows the foreground window's LOGPIXELSY; the face is the
// system face of the registry ("System\GDI\SysFnt", "Nm"), empty when
// missing (the layer's default face).
HFONT CreateAppFont(int role, bool bold, bool underline);

// Forgets the face name read from the registry (tests).
void ResetAppFontFace();
