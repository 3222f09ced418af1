// The screen of a folder without cards: the folder's name, a line saying
// there are no cards, and a menu whose main task is a new card. When a card
// is made here, cardAdded is set and the screen ends with kCmdDone, so the
// caller shows the card list instead. The folder is borrowed.
#pragma once

#include "screens/cards/ListScreen.h"

class Folder;

class EmptyFolderScreen : public ListScreen {
public:
    explicit EmptyFolderScreen(Folder* folder);

    int OnPaint() override;
    int OnCommand(int id, int code) override;
    int OnInitDialog() override;
    int OnKey(UINT key, int down) override;
    int OnGetDlgCode(WPARAM wParam) override;
    int OnActivate(int active, LPARAM lParam) override;

    int cardAdded = 0;

protected:
    // No list: the text is centred again.
    void LayOut() override;

private:
    Folder* folder;
    bool flowRunning = false;
};

// Opens a folder from the folder list: the card list while the folder has
// cards, the empty-folder screen while it has none, switching between them
// as the folder gains or loses its last card. Returns 1.
int OpenFolderCards(HWND owner, Folder* folder);
// Makes the folder list open folders with OpenFolderCards.
void RegisterCardScreens();
