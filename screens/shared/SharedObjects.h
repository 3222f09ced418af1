// The objects that the main window creates at start-up and that every
// screen shares: the open safe, its folders and templates, the card icon
// pack and the two background pictures. The screens load them into this
// one place (replacing a member frees what it held) and borrow them from
// it; everything here goes when Shared() is reset at teardown. Any member
// may be null before the first login or after teardown.
#pragma once

#include <memory>
#include <string>

#include "platform/Types.h"

class FindIndex;
class FolderList;
class IconPack;
class SafeDatabase;
class SkinImage;
class TemplateList;

struct SharedObjects {
    SharedObjects();
    ~SharedObjects();
    SharedObjects(SharedObjects&&) noexcept;
    SharedObjects& operator=(SharedObjects&&) noexcept;

    // Borrowed: the program's entry (or a test) owns the safe and outlives
    // every screen that uses it.
    SafeDatabase* safe = nullptr;
    std::unique_ptr<FolderList> folders;
    std::unique_ptr<TemplateList> templates;
    std::unique_ptr<IconPack> iconPack;           // card icons ("icon.low.pak" / "icon.hgh.pak")
    std::unique_ptr<SkinImage> listBackground;    // behind list rows ("listbk.png")
    std::unique_ptr<SkinImage> dialogBackground;  // behind the password screens ("zf_wm_back.png")
    // Find's folded copy of the folders' texts: made by the first Find after
    // an unlock, scrubbed at the lock.
    std::unique_ptr<FindIndex> findIndex;
    HWND mainWindow = nullptr;
};

SharedObjects& Shared();

// The safe's device path without extension: the program folder + "\Safe".
std::u16string SafePath();
