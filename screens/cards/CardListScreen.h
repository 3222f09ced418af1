// The cards of one folder as a full-screen list, one row per card (icon and
// title, sorted by title), from which cards are opened, made, moved,
// deleted and given another icon.
//
// Run with DoModal(main window, kScreenTemplate); the folder is borrowed
// and must outlive the screen. The screen ends with kCmdDone, or with
// kCmdDelete after its folder lost its last card (folderEmptied is then
// set and the caller shows the empty-folder screen).
#pragma once

#include <memory>

#include "screens/cards/ListScreen.h"
#include "screens/shared/LockHolders.h"
#include "ui/CustomList.h"
#include "ui/IconSet.h"

class Folder;
class Card;

class CardListScreen : public ListScreen {
public:
    explicit CardListScreen(Folder* folder);
    ~CardListScreen() override;

    int OnPaint() override;
    int OnCommand(int id, int code) override;
    int OnInitDialog() override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnActivate(int active, LPARAM lParam) override;
    // The screen's default command: Open.
    void OnDefaultAction() override;

    CustomList& List() { return list; }
    int folderEmptied = 0;

    // A tap on the selected row opens the card, except the tap that ends
    // a tap-and-hold (program-wide).
    static int tapOpens;

private:
    // Re-sorts and refills every row.
    void Refill();
    // Sets every row's icon and title from the folder, in its current order.
    void FillItems();
    // Ends the screen because the folder has no card left.
    void EndEmptied();
    void Open();
    void Delete();
    void ChangeIcon();
    void Move();
    void NewCard();
    Card* SelectedCard();

    Folder* folder;
    CustomList list;
    PackIconSet icons;
    int cardCount = 0;
    LockHolder lockHolder{[this] { list.ScrubTexts(); },
                          [this] {
                              if (list.Handle())
                                  FillItems();
                          }};
};
