// The JSON that list, show and search print with --json, for scripts. A
// card is named as show takes it: its folder, its title and its number
// among the cards of that title in the folder (as list counts, from 1).
// Secret values (model/SecretFields.h) are null unless shown on purpose.
#pragma once

#include <string>
#include <utility>
#include <vector>

class Card;
class Folder;
class FolderList;

namespace cli {

// The mask that show prints for a secret value.
inline constexpr const char* kMaskedValue = "********";

// {"folders": [{"name", "icon", "cards": [{"title", "number", "icon"}]}]}
std::string ListJson(const FolderList& folders);
// {"folder", "title", "number", "icon", "fields": [{"kind", "name",
// "value", "secret"}], "note"}
std::string CardJson(const Folder& folder, const Card& card, bool showSecrets);
// {"cards": [{"folder", "title", "number"}]} for (folder, card index) pairs.
std::string SearchJson(const std::vector<std::pair<const Folder*, size_t>>& found);

// The card's number among the cards of its title in folder, from 1.
size_t TitleNumber(const Folder& folder, size_t index);

}  // namespace cli
