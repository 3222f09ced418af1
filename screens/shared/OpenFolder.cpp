#include "screens/shared/OpenFolder.h"

namespace {
OpenFolderHandler openHandler = nullptr;
}

void SetOpenFolderHandler(OpenFolderHandler handler) {
    openHandler = handler;
}

int OpenFolder(HWND owner, Folder* folder) {
    return openHandler ? openHandler(owner, folder) : 0;
}
