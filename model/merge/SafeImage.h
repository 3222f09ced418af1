// One copy of a safe as plain data, for a merge: every format 3 card
// (those marked deleted too) with the folder it is filed in and its history,
// every folder, every stored template, the deletions record and the meta
// record. Objects are keyed by identity; the engine ids beside them belong
// to the copy the image was loaded from and take no part in a merge.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "model/CardBody.h"
#include "model/CardHistory.h"
#include "model/DeletionsRecord.h"
#include "model/Identity.h"
#include "model/MetaRecord.h"

class SafeDatabase;

namespace merge {

struct ImageCard {
    CardBody body;
    Identity folder;      // the folder it is filed in
    CardHistory history;  // no versions: the card has no history record
    uint32_t record = 0;  // engine ids in the loaded copy; 0 for a new object
    uint32_t historyRecord = 0;
};

struct ImageFolder {
    FolderBody body;
    uint32_t record = 0;
};

struct ImageTemplate {
    CardBody body;
    uint32_t record = 0;
};

struct SafeImage {
    std::map<Identity, ImageCard> cards;
    std::map<Identity, ImageFolder> folders;
    std::map<Identity, ImageTemplate> templates;
    DeletionsRecord deletions;
    MetaRecord meta;
    uint32_t deletionsRecord = 0;
    uint32_t metaRecord = 0;
};

// Whether two images hold the same content: objects, bodies (the fields'
// order aside), folders,
// histories as sets of versions, the deletions record and the meta record's
// shared parts (the lineage, highest clock, replicas and marks); engine ids,
// the sync key (each copy holds its own) and the last merge's clock aside.
bool SameContent(const SafeImage& a, const SafeImage& b);

enum class LoadResult {
    kLoaded,
    kNotFormat3,  // a safe of the earlier format: it has nothing to merge by
    kNoMeta,      // no readable meta record
    kDamaged,     // a record of a mergeable kind that cannot be read, or a
                  // card whose folder is missing: merging would duplicate it
    kFailed,      // the engine refused to list or read
};

// Reads every record of the unlocked safe into image. Records of other
// kinds are left alone (and out of the image).
LoadResult LoadImage(SafeDatabase& safe, SafeImage& image);

// The name a card is shown by: its first non-empty value that is not a
// secret or a one-time code seed (an empty text when it has none).
std::u16string CardTitle(const CardBody& body);

}  // namespace merge
