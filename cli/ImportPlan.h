// What an import will add, worked out in full before the safe is touched:
// folders by name, each with its cards as they will be stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/CardBody.h"
#include "model/CardHistory.h"
#include "model/DeletionsRecord.h"
#include "model/FieldAttributes.h"
#include "model/Identity.h"
#include "model/MetaRecord.h"
#include "model/Stamp.h"

namespace cli {

// Identities, stamps and field ids come only from an export of zafora-cli
// of a safe of the current format (version 2); they are kept when the
// import fills an empty safe (the same safe, brought back) or merges into a
// safe of the same lineage (cli/ImportMerge.h), else new ones are made.
struct PlannedField {
    uint16_t kind = 0;  // FieldType, or any other value kept as it is
    std::u16string name;
    std::u16string value;
    FieldAttributes attributes;
    uint16_t id = 0;
    Stamp stamp;
};

struct PlannedCard {
    uint16_t icon = 0;
    std::vector<PlannedField> fields;
    std::u16string note;
    size_t line = 0;  // where the item starts in the input, for messages
    Identity id;
    Stamp iconStamp, folderStamp, layoutStamp, noteStamp;
    uint16_t nextFieldId = 0;
    std::vector<RemovedField> removed;
    // Version 2: the card exactly as the file holds it (before long values
    // were split to fit fields), for a restore or a merge; with
    // --with-history also its history.
    CardBody body;
    CardHistory history;
};

// A card of Recently deleted, from an export with history.
struct PlannedDeletedCard {
    FiledCard card;  // body.deleted is set
    CardHistory history;
    size_t line = 0;
};

struct PlannedFolder {
    std::u16string name;
    uint16_t icon = 0;
    std::vector<PlannedCard> cards;
    Identity id;
    Stamp nameStamp;
};

struct ImportPlan {
    Identity lineage;  // zero: not an export of a safe of the current format
    // An export with history: everything below comes with it (a plain
    // export has none of it, and deletes nothing when merged).
    bool withHistory = false;
    // import --folder: every card into one named folder, as new cards.
    bool oneFolder = false;
    std::vector<FolderBody> deletedFolders;
    std::vector<PlannedDeletedCard> deletedCards;
    DeletionsRecord deletions;
    std::vector<Identity> changedOnTwoDevices;
    std::vector<NoWarning> doNotWarn;
    std::vector<PlannedFolder> folders;
    // Things the user should know (a folder name that had to be shortened).
    std::vector<std::string> warnings;

    // The folder named `name` (compared as the program compares folder
    // names), added at the end when there is none yet.
    PlannedFolder& FolderNamed(const std::u16string& name);
    size_t CardCount() const;
};

}  // namespace cli
