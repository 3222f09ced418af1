// The folders of the safe to move a card into, one row per folder with the
// first icon of the folder pack. Always ends with 2; `choice` is the chosen
// folder's index in the folder list, or -1.
#pragma once

#include "screens/cards/ChoiceScreen.h"
#include "screens/shared/LockHolders.h"
#include "ui/IconPack.h"
#include "ui/IconSet.h"

class Card;
class Folder;
class FolderList;

class MoveToFolderScreen : public ChoiceScreen {
public:
    explicit MoveToFolderScreen(FolderList* folders);

protected:
    bool FillList(CustomList& list) override;
    void SetListMargins(CustomList& list) override;

private:
    FolderList* folders;
    IconPack pack;
    PackIconSet icons;
    // The folder names are wiped while locked and set again afterwards.
    LockHolder lockHolder{[this] { list.ScrubTexts(); }, [this] { SetNames(); }};
    void SetNames();
};

// Runs the move for `card` of `shown` over owner: false when nothing moved
// (no choice, or the safe refused; the card then stays where it was).
bool MoveSelectedCard(HWND owner, Folder* shown, Card* card);
