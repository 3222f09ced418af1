// The card as it was before one version of its history, field by field
// (secrets masked), with Restore: that state becomes the card's newest,
// and the state it replaces a version (nothing is lost). The card and the
// history are borrowed.
#pragma once

#include <cstddef>
#include <optional>

#include "model/CardHistory.h"
#include "screens/cards/RowsScreen.h"

class Card;

class VersionScreen : public RowsScreen {
public:
    VersionScreen(Card* card, const CardHistory& history, size_t index);
    ~VersionScreen() override;

    bool Restored() const { return restored; }

protected:
    std::u16string Title() override;
    void FillRows() override;
    const char* EmptyKey() const override { return "IDS_HISTORY_NONE"; }
    void Run(int command) override;
    void Scrub() override;

private:
    Card* card;
    const CardHistory& history;
    size_t index;
    std::optional<FiledCard> shown;
    bool restored = false;
};

// What a secret shows instead of its value: the same mask whatever its length.
extern const char16_t kMaskedValue[];
