// The card's history: its earlier versions newest first, each as its
// changes field by field over the date and time it closed. Open (Enter, a
// tap) shows the card as it was before that version, where Restore makes
// that state the newest (nothing is lost). The card is borrowed.
#pragma once

#include "model/CardHistory.h"
#include "screens/cards/RowsScreen.h"

class Card;

namespace cards {
// The card view's menu entry.
constexpr int kCmdHistory = 40150;
}  // namespace cards

class HistoryScreen : public RowsScreen {
public:
    explicit HistoryScreen(Card* card);
    ~HistoryScreen() override;

    // A version was restored (the screen ended then).
    bool Restored() const { return restored; }

protected:
    std::u16string Title() override;
    void FillRows() override;
    const char* EmptyKey() const override { return "IDS_HISTORY_NONE"; }
    void Run(int command) override;
    void Scrub() override;

private:
    Card* card;
    CardHistory history;
    bool restored = false;
};

// Runs the history of card over owner; true when a version was restored
// (the card changed, and may have moved to another folder).
bool ShowCardHistory(HWND owner, Card* card);
