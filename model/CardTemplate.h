// A card used as a pattern for new cards, with the name shown in the
// template choice. Templates are never attached to the safe: editing one
// changes memory only.
#pragma once

#include <cstddef>
#include <string>

#include "model/Card.h"

class CardTemplate : public Card {
public:
    static constexpr size_t kMaxDisplayName = 259;

    const std::u16string& DisplayName() const { return displayName_; }
    // Keeps at most kMaxDisplayName code units.
    void SetDisplayName(std::u16string_view name);

private:
    std::u16string displayName_;
};
