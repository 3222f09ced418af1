/*
 * Stores a template's display name, cut to kMaxDisplayName code units.
 */
#include "model/CardTemplate.h"

void CardTemplate::SetDisplayName(std::u16string_view name) {
    displayName_.assign(name.substr(0, kMaxDisplayName));
}
