/*
 * Turns an unlocked format 3 safe into a SafeImage and compares two such images for equal content.
 * LoadImage lists the engine records, keeps those of kinds up to the meta kind, and reads them in
 * three passes so that parents come before children. Folders are read first, so a card's parent
 * record maps to a folder identity. Cards are read next, so a history record's parent maps to a
 * card. SameContent then puts bodies and histories into a canonical order before comparing, so
 * that order alone never makes two images differ.
 */
#include "model/merge/SafeImage.h"

#include <algorithm>
#include <new>
#include <vector>

#include "arkstore/Arkstore.h"
#include "model/RecordReader.h"
#include "model/SafeDatabase.h"

namespace merge {

namespace {

// This strict weak order exists only so AsSet can sort. It compares the closed value, then the
// flags, then the change lists element by element by field id, kind, earlier stamp and earlier
// value.
bool LessVersion(const HistoryVersion& a, const HistoryVersion& b) {
    if (a.closed != b.closed)
        return a.closed < b.closed;
    if (a.flags != b.flags)
        return a.flags < b.flags;
    return std::lexicographical_compare(a.changes.begin(), a.changes.end(), b.changes.begin(),
                                        b.changes.end(),
                                        [](const HistoryChange& x, const HistoryChange& y) {
                                            if (x.fieldId != y.fieldId)
                                                return x.fieldId < y.fieldId;
                                            if (x.what != y.what)
                                                return x.what < y.what;
                                            if (x.earlier.stamp != y.earlier.stamp)
                                                return x.earlier.stamp < y.earlier.stamp;
                                            return x.earlier.value < y.earlier.value;
                                        });
}

// Taken by value so the caller's history is untouched. After sorting, std::unique drops adjacent
// equal versions, so a version held twice counts once: histories [A, B, A] and [B, A] both become
// [A, B].
std::vector<HistoryVersion> AsSet(std::vector<HistoryVersion> versions) {
    std::sort(versions.begin(), versions.end(), LessVersion);
    versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
    return versions;
}

// The fields in the order of their ids: the order is the layout's, which
// only follows the laws where no removed field came back in between.
CardBody ByFieldId(CardBody body) {
    // Sorts a copy; the caller's body keeps its layout order.
    std::sort(body.fields.begin(), body.fields.end(),
              [](const FieldState& a, const FieldState& b) { return a.id < b.id; });
    return body;
}

// Only the listed shared parts are compared. The marks list is sorted on copies, so [x, y] and [y,
// x] compare equal, while a duplicated mark does not.
bool SameMeta(const MetaRecord& a, const MetaRecord& b) {
    auto sorted = [](std::vector<Identity> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    return a.lineage == b.lineage && a.highestClock == b.highestClock && a.replicas == b.replicas &&
           a.doNotWarn == b.doNotWarn &&
           sorted(a.changedOnTwoDevices) == sorted(b.changedOnTwoDevices);
}

// What one record of the model's kinds is, by its engine id.
struct RecordInfo {
    // The engine's record id, its kind and its parent record id, as the engine reports them; the
    // parent is 0 until filled in.
    uint32_t id = 0;
    uint16_t kind = 0;
    uint32_t parent = 0;
};

}  // namespace

bool SameContent(const SafeImage& a, const SafeImage& b) {
    // Equal sizes are checked first, so the parallel walks below never run past the end of the
    // second map.
    if (a.cards.size() != b.cards.size() || a.folders.size() != b.folders.size() ||
        a.templates.size() != b.templates.size() || !(a.deletions == b.deletions) ||
        !SameMeta(a.meta, b.meta))
        return false;
    // Both maps are ordered by identity, so stepping them together pairs entries rank by rank; a
    // mismatched identity at any rank means the key sets differ.
    for (auto x = a.cards.begin(), y = b.cards.begin(); x != a.cards.end(); ++x, ++y)
        if (x->first != y->first || !(ByFieldId(x->second.body) == ByFieldId(y->second.body)) ||
            x->second.folder != y->second.folder ||
            AsSet(x->second.history.versions) != AsSet(y->second.history.versions))
            return false;
    // Folder and template bodies are compared as they stand, with no reordering.
    for (auto x = a.folders.begin(), y = b.folders.begin(); x != a.folders.end(); ++x, ++y)
        if (x->first != y->first || !(x->second.body == y->second.body))
            return false;
    for (auto x = a.templates.begin(), y = b.templates.begin(); x != a.templates.end(); ++x, ++y)
        if (x->first != y->first || !(x->second.body == y->second.body))
            return false;
    return true;
}

std::u16string CardTitle(const CardBody& body) {
    // Fields are tried in their stored order, skipping types 4 and 5; the first non-empty value
    // among the rest wins.
    for (const FieldState& field : body.fields)
        if (field.type != 4 && field.type != 5 && !field.value.empty())
            return field.value;
    return {};
}

LoadResult LoadImage(SafeDatabase& safe, SafeImage& image) {
    // The image is cleared before anything else. On any early return it holds whatever had been
    // read up to that point.
    image = SafeImage{};
    if (safe.Format() != 3)
        return LoadResult::kNotFormat3;
    MArkDatabase* engine = safe.Engine();
    std::vector<uint32_t> ids;
    std::vector<RecordInfo> records;
    try {
        // ListRecords and the vector growth can both allocate, and a bad_alloc from them is
        // reported as kFailed rather than thrown.
        if (!engine || !safe.ListRecords(ids))
            return LoadResult::kFailed;
        for (uint32_t id : ids) {
            RecordInfo info{id, 0, 0};
            // Any nonzero status from the engine counts as a refusal.
            if (engine->GetRecordKind(id, &info.kind) != 0 ||
                engine->GetRecordParent(id, &info.parent) != 0)
                return LoadResult::kFailed;
            // Records of kinds numbered above the meta kind are skipped here and never enter the
            // image.
            if (info.kind <= SafeDatabase::kKindMeta)
                records.push_back(info);
        }
    } catch (const std::bad_alloc&) {
        return LoadResult::kFailed;
    }
    std::map<uint32_t, Identity> folderOf;  // engine id → identity
    std::map<uint32_t, Identity> cardOf;
    bool meta = false;
    // Folders first, then cards (filed by their parent), then what hangs on
    // the cards.
    for (int pass = 0; pass < 3; ++pass) {
        for (const RecordInfo& info : records) {
            // Pass 0 takes only folders and pass 1 only cards. Pass 2 takes every kind numbered
            // above the folder kind.
            const bool mine = pass == 0   ? info.kind == SafeDatabase::kKindFolder
                              : pass == 1 ? info.kind == SafeDatabase::kKindCard
                                          : info.kind > SafeDatabase::kKindFolder;
            if (!mine)
                continue;
            RecordReader reader;
            // A record of a kept kind that cannot be read makes the whole load kDamaged; no
            // partial image is returned as loaded.
            if (!safe.ReadRecord(info.id, reader))
                return LoadResult::kDamaged;
            switch (info.kind) {
                case SafeDatabase::kKindFolder: {
                    ImageFolder folder;
                    // A second record carrying the same folder identity is damage, not a duplicate
                    // to merge.
                    if (!folder.body.Read(reader) || image.folders.count(folder.body.identity))
                        return LoadResult::kDamaged;
                    folder.record = info.id;
                    folderOf[info.id] = folder.body.identity;
                    image.folders[folder.body.identity] = std::move(folder);
                    break;
                }
                case SafeDatabase::kKindCard: {
                    ImageCard card;
                    auto folder = folderOf.find(info.parent);
                    // The parent must be a folder read in pass 0. A card filed under an unknown
                    // record, or a second card with the same identity, stops the load.
                    if (!card.body.Read(reader) || folder == folderOf.end() ||
                        image.cards.count(card.body.identity))
                        return LoadResult::kDamaged;
                    card.folder = folder->second;
                    card.record = info.id;
                    cardOf[info.id] = card.body.identity;
                    image.cards[card.body.identity] = std::move(card);
                    break;
                }
                case SafeDatabase::kKindTemplate: {
                    ImageTemplate entry;
                    if (!entry.body.Read(reader) || image.templates.count(entry.body.identity))
                        return LoadResult::kDamaged;
                    entry.record = info.id;
                    image.templates[entry.body.identity] = std::move(entry);
                    break;
                }
                case SafeDatabase::kKindHistory: {
                    CardHistory history;
                    // The history's parent record must be a card from pass 1, and the card
                    // identity inside the history must agree with it.
                    auto card = cardOf.find(info.parent);
                    if (!history.Read(reader) || card == cardOf.end() ||
                        card->second != history.card)
                        return LoadResult::kDamaged;
                    // The card surely exists because cardOf held its identity. A second history
                    // record for one card is caught through historyRecord.
                    ImageCard& owner = image.cards[history.card];
                    if (owner.historyRecord != 0)
                        return LoadResult::kDamaged;
                    owner.history = std::move(history);
                    owner.historyRecord = info.id;
                    break;
                }
                case SafeDatabase::kKindDeletions:
                    // At most one deletions record is accepted.
                    if (image.deletionsRecord != 0 || !image.deletions.Read(reader))
                        return LoadResult::kDamaged;
                    image.deletionsRecord = info.id;
                    break;
                case SafeDatabase::kKindMeta:
                    // At most one meta record is accepted, and the meta flag also decides the
                    // result below.
                    if (meta || !image.meta.Read(reader))
                        return LoadResult::kDamaged;
                    meta = true;
                    image.metaRecord = info.id;
                    break;
            }
        }
    }
    // A card's history record names the card even when it has none.
    for (auto& [identity, card] : image.cards)
        card.history.card = identity;
    // Everything else may load cleanly, yet without a meta record the result is kNoMeta.
    return meta ? LoadResult::kLoaded : LoadResult::kNoMeta;
}

}  // namespace merge
