/*
 * Four handler pointers, each null until the card screens register one. Each Open function
 * forwards to its handler or returns 0 when none is set, and setting null brings that default
 * back.
 */
#include "screens/shared/OpenFolder.h"

namespace {
OpenFolderHandler openHandler = nullptr;
FindHandler findHandler = nullptr;
AttentionHandler attentionHandler = nullptr;
RecentlyDeletedHandler deletedHandler = nullptr;
}  // namespace

void SetOpenFolderHandler(OpenFolderHandler handler) {
    openHandler = handler;
}

int OpenFolder(HWND owner, Folder* folder) {
    return openHandler ? openHandler(owner, folder) : 0;
}

void SetFindHandler(FindHandler handler) {
    findHandler = handler;
}

int OpenFind(HWND owner, char16_t first) {
    return findHandler ? findHandler(owner, first) : 0;
}

void SetAttentionHandler(AttentionHandler handler) {
    attentionHandler = handler;
}

int OpenAttention(HWND owner) {
    return attentionHandler ? attentionHandler(owner) : 0;
}

void SetRecentlyDeletedHandler(RecentlyDeletedHandler handler) {
    deletedHandler = handler;
}

int OpenRecentlyDeleted(HWND owner) {
    return deletedHandler ? deletedHandler(owner) : 0;
}
