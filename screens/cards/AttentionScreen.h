// Attention: the cards that need a look, one row each with what the matter
// is (an expiry date that passed or comes soon, a poor or reused password,
// a trivial PIN, a password beside its one-time code seed). Cards that use
// one password stand together. Enter, Open or a tap opens the card view;
// back from it the list is worked out again, so a fixed card leaves it.
// "Don't warn for this card" (Menu, or tap and hold) silences the
// both-factors warning of the selected card for good, in the safe's meta
// record. Run with RunAttention over the main window.
#pragma once

#include <vector>

#include "localization/MenuEntry.h"
#include "model/attention/Attention.h"
#include "screens/cards/AttentionList.h"
#include "screens/cards/ListScreen.h"
#include "screens/shared/LockHolders.h"
#include "ui/IconSet.h"

class AttentionScreen : public ListScreen, private MenuItemState {
public:
    AttentionScreen();

    int OnInitDialog() override;
    int OnPaint() override;
    int OnCommand(int id, int code) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDefaultAction() override;

    const std::vector<attention::Finding>& Findings() const { return findings; }

private:
    // "Don't warn" is offered for the both-factors warning alone.
    int StateOf(const MenuEntry& entry) override;
    // Works the findings out again and fills the rows, keeping the
    // selected card selected when it is still listed.
    void Refill();
    void FillRows();
    void OpenSelected();
    void DontWarn();
    const attention::Finding* Selected() const;

    AttentionList list;
    PackIconSet icons;
    std::vector<attention::Finding> findings;
    // A tap on the selected row opens the card, except the tap that ends a
    // tap-and-hold.
    bool tapOpens = true;
    LockHolder lockHolder{[this] { list.ScrubTexts(); },
                          [this] {
                              if (list.Handle())
                                  FillRows();
                          }};
};

// What the list shows for a finding, in the interface language: "Expired
// on 30/11/2026", "Password used on 3 cards" and the like.
std::u16string AttentionReasonText(const attention::Finding& finding, size_t groupSize);

// Runs the Attention list over owner; the hook the folder list calls.
int RunAttention(HWND owner);
