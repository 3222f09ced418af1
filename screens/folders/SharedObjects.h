// The objects that the main window creates at start-up and that every
// screen shares: the open safe, its folders and templates, the card icon
// pack and the two background pictures. All are owned by the program's
// start-up code (created before the first login, released at teardown);
// screens borrow them and never delete them. Any pointer may be null
// before the first login or after teardown.
#pragma once

#include <string>

#include "platform/Types.h"

class FolderList;
class IconPack;
class SafeDatabase;
class SkinImage;
class TemplateList;

struct SharedObjects {
    SafeDatabase* safe = nullptr;
    FolderList* folders = nullptr;
    TemplateList* templates = nullptr;
    IconPack* iconPack = nullptr;           // card icons ("icon.low.pak" / "icon.hgh.pak")
    SkinImage* listBackground = nullptr;    // behind list rows ("listbk.png")
    SkinImage* dialogBackground = nullptr;  // behind the password screens ("zf_wm_back.png")
    HWND mainWindow = nullptr;
};

SharedObjects& Shared();

// The safe's device path without extension: the program folder + "\Safe".
std::u16string SafePath();
