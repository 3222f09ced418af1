// A full-screen list to choose one row from, under a title band: the base
// of the card-type list and the folder list of a move. Done or one tap on
// the selected row chooses it (choice = its index); Cancel and Back leave
// choice at -1. The icon set is borrowed and must outlive the screen.
#pragma once

#include "screens/cards/ListScreen.h"
#include "ui/CustomList.h"

class IconSet;

class ChoiceScreen : public ListScreen {
public:
    ChoiceScreen(const char* titleKey, int doneResult, int backResult);
    ~ChoiceScreen() override;

    int OnPaint() override;
    int OnCommand(int id, int code) override;
    int OnInitDialog() override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnActivate(int active, LPARAM lParam) override;
    void OnDefaultAction() override;

    CustomList& List() { return list; }
    int choice = -1;

protected:
    // Gives the list its icon set and rows; false leaves the screen without
    // a list (Done and Cancel then choose nothing).
    virtual bool FillList(CustomList& list) = 0;
    virtual void SetListMargins(CustomList& list) = 0;

    CustomList list;
    bool hasList = false;

private:
    const char* titleKey;
    int doneResult;
};
