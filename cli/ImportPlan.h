// What an import will add, worked out in full before the safe is touched:
// folders by name, each with its cards as they will be stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct PlannedField {
    uint16_t kind = 0;  // FieldType, or any other value kept as it is
    std::u16string name;
    std::u16string value;
};

struct PlannedCard {
    uint16_t icon = 0;
    std::vector<PlannedField> fields;
    std::u16string note;
    size_t line = 0;  // where the item starts in the input, for messages
};

struct PlannedFolder {
    std::u16string name;
    uint16_t icon = 0;
    std::vector<PlannedCard> cards;
};

struct ImportPlan {
    std::vector<PlannedFolder> folders;
    // Things the user should know (a folder name that had to be shortened).
    std::vector<std::string> warnings;

    // The folder named `name` (compared as the program compares folder
    // names), added at the end when there is none yet.
    PlannedFolder& FolderNamed(const std::u16string& name);
    size_t CardCount() const;
};

}  // namespace cli
