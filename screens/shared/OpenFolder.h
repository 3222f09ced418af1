// How the folder list opens a folder: the card screens register the
// handler at start-up; until then opening a folder does nothing.
#pragma once

#include "platform/Types.h"

class Folder;

// Runs the folder's card screens modally over owner and returns when the
// user is back at the folder list. The folder is borrowed (owned by the
// program's FolderList) and stays valid for the whole call.
using OpenFolderHandler = int (*)(HWND owner, Folder* folder);

// null restores the default, which does nothing and returns 0.
void SetOpenFolderHandler(OpenFolderHandler handler);
int OpenFolder(HWND owner, Folder* folder);

// How the folder list opens Find (its menu, or a character typed on the
// list): the card screens register the handler too. `first` is that
// character, or 0. The default does nothing and returns 0.
using FindHandler = int (*)(HWND owner, char16_t first);
void SetFindHandler(FindHandler handler);
int OpenFind(HWND owner, char16_t first);

// How the folder list opens the Attention list (its row at the top of the
// folders): the card screens register the handler too. The default does
// nothing and returns 0.
using AttentionHandler = int (*)(HWND owner);
void SetAttentionHandler(AttentionHandler handler);
int OpenAttention(HWND owner);
// How the folder list opens Recently deleted (its menu): registered by the
// card screens as well. The default does nothing and returns 0.
using RecentlyDeletedHandler = int (*)(HWND owner);
void SetRecentlyDeletedHandler(RecentlyDeletedHandler handler);
int OpenRecentlyDeleted(HWND owner);
