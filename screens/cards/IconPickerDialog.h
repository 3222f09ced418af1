// The screen on which a card gets another picture: a title and a grid of
// every icon of the card icon pack. One tap, Enter or Done stores the
// chosen icon in the card; Cancel leaves it unchanged. The card is borrowed.
#pragma once

#include "screens/cards/SelectIconGrid.h"
#include "ui/BaseWindow.h"

class Card;

class IconPickerDialog : public BaseWindow {
public:
    explicit IconPickerDialog(Card* card) : card(card) {}
    // 1 when an icon was chosen and stored, 2 when cancelled.
    INT_PTR Run(HWND parent) { return DoModal(parent, kScreenTemplate); }

    int OnPaint() override;
    int OnCommand(int id, int code) override;
    int OnInitDialog() override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnActivate(int active, LPARAM lParam) override;
    int OnSize() override;

    SelectIconGrid& Grid() { return grid; }

private:
    void Choose(int index);
    Card* card;
    SelectIconGrid grid;
    bool initialised = false;
};

// Runs the picker for card over owner; 1 when the icon changed.
INT_PTR RunIconPicker(HWND owner, Card* card);
