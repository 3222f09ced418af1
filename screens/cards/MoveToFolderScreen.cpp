/*
 * Fills a ChoiceScreen list with the safe's folders and moves a card into the chosen one. FillList
 * loads the folder icon pack that matches the screen scale and writes one row per folder. SetNames
 * writes the names again after a lock has wiped them. MoveSelectedCard runs the screen modally,
 * then performs the move through the folder list.
 */
#include "screens/cards/MoveToFolderScreen.h"

#include "model/Folder.h"
#include "model/FolderList.h"
#include "screens/access/MessageDialog.h"
#include "screens/cards/CardScreenKit.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"

MoveToFolderScreen::MoveToFolderScreen(FolderList* folders)
    : ChoiceScreen("IDS_MOVE_IN", IDCANCEL, IDCANCEL), folders(folders) {}

void MoveToFolderScreen::SetListMargins(CustomList& target) {
    target.SetMargins(4, 10);
}

bool MoveToFolderScreen::FillList(CustomList& target) {
    char16_t path[260];
    // A scale of 1 picks the low-resolution pack; any larger scale picks the high one.
    const char16_t* name = AppProfile().Scale(1) == 1 ? u"folder.low.pak" : u"folder.hgh.pak";
    // A missing folder list, resource path or unreadable pack shows an error and returns false,
    // leaving the list unfilled.
    if (!folders || !AppProfile().ResourcePath(name, path, false, false) || !pack.Open(path)) {
        ShowMessage(window, "IDS_ERROR_LOADING", "IDS_MSG_ERROR", kMessageError);
        return false;
    }
    icons.Attach(&pack);
    target.SetIconSet(&icons);
    const int count = static_cast<int>(folders->Count());
    target.SetCount(count);
    for (int i = 0; i < count; ++i) {
        // Every row uses icon 0, the first icon of the pack.
        target.SetItemIcon(i, 0);
        target.SetItemText(i, folders->At(static_cast<size_t>(i))->Name().c_str());
    }
    return true;
}

void MoveToFolderScreen::SetNames() {
    if (!folders || !hasList)
        return;
    // The loop stops at the shorter of the list and the folder list.
    for (int i = 0; i < list.Count() && i < static_cast<int>(folders->Count()); ++i)
        list.SetItemText(i, folders->At(static_cast<size_t>(i))->Name().c_str());
    list.Repaint();
}

bool MoveSelectedCard(HWND owner, Folder* shown, Card* card) {
    FolderList* folders = cards::Folders();
    if (!folders || !shown || !card)
        return false;
    MoveToFolderScreen screen(folders);
    // The modal result is ignored; only choice decides whether anything moves.
    screen.DoModal(owner, kScreenTemplate);
    TouchActivity();
    const int choice = screen.choice;
    // A cancelled screen leaves choice at -1, and any index outside the folder list moves nothing.
    if (choice < 0 || static_cast<size_t>(choice) >= folders->Count())
        return false;
    if (!folders->MoveCard(folders->At(static_cast<size_t>(choice)), card)) {
        ShowMessage(owner, "IDS_MSG_ERROR", "IDS_MSG_ERROR", kMessageError);
        return false;
    }
    return true;
}
