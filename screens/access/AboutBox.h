// The program's about box: name, version and licence in a message box.
#pragma once

#include "platform/Types.h"

void ShowAboutBox(HWND owner);
