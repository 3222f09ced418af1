#include "model/merge/Merge.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "model/NameText.h"
#include "model/NoCaseCompare.h"
#include "model/merge/CardMerge.h"
#include "model/merge/MergeReportBuilder.h"

namespace merge {

namespace {

constexpr uint8_t kKindCard = 0;
constexpr uint8_t kKindFolder = 1;
constexpr uint8_t kKindTemplate = 2;

std::optional<Deletion> NewerDeletion(const std::optional<Deletion>& a,
                                      const std::optional<Deletion>& b) {
    if (!a || !b)
        return a ? a : b;
    return std::tie(a->stamp, a->origin) >= std::tie(b->stamp, b->origin) ? a : b;
}

// A deletion of the deletions record, as the deletion of the object.
std::optional<Deletion> RecordDeletion(const DeletionsRecord& record, const Identity& identity,
                                       uint8_t kind, const Identity& origin) {
    const DeletedObject* entry = record.Find(identity);
    if (!entry || entry->kind != kind)
        return std::nullopt;
    return Deletion{entry->stamp, origin};
}

// The key two folder names are one name by: blanks around them dropped,
// letter case folded.
std::u16string FolderKey(const std::u16string& name) {
    std::u16string key = TrimName(name);
    for (char16_t& c : key)
        c = FoldCase(c);
    return key;
}

FolderBody MergeFolder(const FolderBody& a, const FolderBody& b) {
    FolderBody result =
        std::tie(a.nameStamp, a.name, a.icon) >= std::tie(b.nameStamp, b.name, b.icon) ? a : b;
    result.deleted = NewerDeletion(a.deleted, b.deleted);
    return result;
}

// A card or template of both sides joined; one present on one side only,
// or alike on both, is taken as it is.
ImageCard Merged(const ImageCard* a, const ImageCard* b) {
    // The same on both sides (most cards of two copies): nothing to join.
    if (!a || !b || (a->body == b->body && a->folder == b->folder && a->history == b->history))
        return a ? *a : *b;
    return MergeCard(*a, *b, kMergeHistoryCap);
}

void MergeMeta(const MetaRecord& a, const MetaRecord& b, MetaRecord& out) {
    out = a;
    out.highestClock = std::max(a.highestClock, b.highestClock);
    out.lastMerge = std::max(a.lastMerge, b.lastMerge);
    for (const ReplicaBundle& replica : b.replicas)
        out.MergedBundle(replica.replica, replica.lastBundle);
    std::sort(out.replicas.begin(), out.replicas.end(),
              [](const ReplicaBundle& x, const ReplicaBundle& y) { return x.replica < y.replica; });
    std::map<Identity, uint16_t> warnings;
    for (const MetaRecord* side : {&a, &b})
        for (const NoWarning& entry : side->doNotWarn)
            warnings[entry.card] |= entry.flags;
    out.doNotWarn.clear();
    for (const auto& [card, flags] : warnings)
        out.doNotWarn.push_back(NoWarning{card, flags});
}

void SeeClock(uint64_t& highest, const CardBody& body) {
    highest = std::max(highest, LastChange(body).clock);
    if (body.deleted)
        highest = std::max(highest, body.deleted->stamp.clock);
}

}  // namespace

size_t MergeReport::Count(What what) const {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                             [&](const Line& line) { return line.what == what; }));
}

MergeResult Merge(const SafeImage& ours, const SafeImage& theirs) {
    MergeResult out;
    SafeImage& result = out.image;
    result.deletionsRecord = ours.deletionsRecord;
    result.metaRecord = ours.metaRecord;
    result.deletions = ours.deletions;
    result.deletions.Merge(theirs.deletions);
    MergeMeta(ours.meta, theirs.meta, result.meta);
    const DeletionsRecord& deletions = result.deletions;

    // Folders, by the identity each stands for.
    std::map<Identity, std::vector<const ImageFolder*>> folderSides;
    for (const SafeImage* side : {&ours, &theirs})
        for (const auto& [identity, folder] : side->folders)
            folderSides[deletions.Resolve(identity)].push_back(&folder);
    for (auto& [identity, sides] : folderSides) {
        // A folder that became an alias keeps nothing of its own: a copy
        // that still holds it adds no name to the survivor.
        if (std::any_of(sides.begin(), sides.end(),
                        [&id = identity](const ImageFolder* f) { return f->body.identity == id; }))
            std::erase_if(
                sides, [&id = identity](const ImageFolder* f) { return f->body.identity != id; });
        // Of ours, the record that held the surviving identity (or any).
        ImageFolder merged = *sides.front();
        for (size_t i = 1; i < sides.size(); ++i)
            merged.body = MergeFolder(merged.body, sides[i]->body);
        merged.body.identity = identity;
        merged.body.deleted = NewerDeletion(
            merged.body.deleted, RecordDeletion(deletions, identity, kKindFolder, Identity{}));
        auto own = ours.folders.find(identity);
        merged.record = own != ours.folders.end() ? own->second.record : 0;
        result.folders[identity] = std::move(merged);
    }

    // Cards: each part by its stamps, then the deletion against the last
    // change.
    // Both maps are ordered by identity: walked side by side.
    std::set<Identity> liveFolders;
    auto a = ours.cards.begin();
    auto b = theirs.cards.begin();
    while (a != ours.cards.end() || b != theirs.cards.end()) {
        const bool takeA =
            a != ours.cards.end() && (b == theirs.cards.end() || a->first <= b->first);
        const bool takeB =
            b != theirs.cards.end() && (a == ours.cards.end() || b->first <= a->first);
        const ImageCard* mine = takeA ? &a->second : nullptr;
        const ImageCard* other = takeB ? &b->second : nullptr;
        const Identity identity = takeA ? a->first : b->first;
        if (takeA)
            ++a;
        if (takeB)
            ++b;
        ImageCard card = Merged(mine, other);
        card.record = mine ? mine->record : 0;
        card.historyRecord = mine ? mine->historyRecord : 0;
        card.folder = deletions.Resolve(card.folder);
        // A folder's deletion took the cards in it on the copy that deleted
        // it (each carries the deletion); a card that copy did not have, or
        // changed after, keeps the folder (below).
        std::optional<Deletion> deleted = NewerDeletion(mine ? mine->body.deleted : std::nullopt,
                                                        other ? other->body.deleted : std::nullopt);
        // A deletion the deletions record holds (the card was purged on a
        // copy) names the folder the card is in now, whichever copy still
        // has the card's own mark of it.
        if (auto purged = RecordDeletion(deletions, identity, kKindCard, card.folder);
            purged && (!deleted || purged->stamp >= deleted->stamp))
            deleted = purged;
        if (deleted && !(deleted->stamp > LastChange(card.body)))
            deleted.reset();
        card.body.deleted = deleted;
        if (!card.body.deleted)
            liveFolders.insert(card.folder);
        result.cards.emplace_hint(result.cards.end(), identity, std::move(card));
    }

    // One form for each state: a deleted folder carries its deletion; a kept
    // one (renamed after the deletion, or holding a live card) keeps its
    // deletion in the deletions record, for a later merge that finds the
    // folder without live cards again.
    std::set<Identity> deletedSinceNamed;
    for (auto& [identity, folder] : result.folders) {
        std::optional<Deletion>& deleted = folder.body.deleted;
        if (deleted && deleted->stamp > folder.body.nameStamp)
            deletedSinceNamed.insert(identity);
        const bool stays =
            !deleted || deleted->stamp <= folder.body.nameStamp || liveFolders.count(identity);
        std::erase_if(result.deletions.deleted, [&id = identity](const DeletedObject& entry) {
            return entry.identity == id && entry.kind == kKindFolder;
        });
        if (stays && deleted)
            result.deletions.Add(DeletedObject{identity, kKindFolder, deleted->stamp});
        if (stays)
            deleted.reset();
    }

    // Folders of one name made apart become one: the lowest identity. A
    // folder deleted since it was named is left out even when a card keeps
    // it, so that whether two folders join never hangs on which copies
    // were merged first.
    std::map<std::u16string, Identity> byName;
    for (const auto& [identity, folder] : result.folders) {
        if (deletedSinceNamed.count(identity))
            continue;
        auto [at, fresh] = byName.emplace(FolderKey(folder.body.name), identity);
        if (!fresh)
            result.deletions.AddAlias(identity, at->second);
    }
    for (auto it = result.folders.begin(); it != result.folders.end();) {
        if (result.deletions.Resolve(it->first) != it->first)
            it = result.folders.erase(it);
        else
            ++it;
    }
    for (auto& [identity, card] : result.cards)
        card.folder = result.deletions.Resolve(card.folder);
    // A joined folder's own deletion says nothing any more.
    std::erase_if(result.deletions.deleted, [&](const DeletedObject& entry) {
        return entry.kind == kKindFolder &&
               result.deletions.Resolve(entry.identity) != entry.identity;
    });

    // Stored templates: as cards without a folder.
    std::set<Identity> templateIds;
    for (const SafeImage* side : {&ours, &theirs})
        for (const auto& [identity, entry] : side->templates)
            templateIds.insert(identity);
    for (const Identity& identity : templateIds) {
        auto a = ours.templates.find(identity);
        auto b = theirs.templates.find(identity);
        ImageCard sideA, sideB;
        if (a != ours.templates.end())
            sideA.body = a->second.body;
        if (b != theirs.templates.end())
            sideB.body = b->second.body;
        ImageCard merged = Merged(a != ours.templates.end() ? &sideA : nullptr,
                                  b != theirs.templates.end() ? &sideB : nullptr);
        std::optional<Deletion> deleted = NewerDeletion(sideA.body.deleted, sideB.body.deleted);
        deleted =
            NewerDeletion(deleted, RecordDeletion(deletions, identity, kKindTemplate, Identity{}));
        merged.body.deleted =
            deleted && deleted->stamp > LastChange(merged.body) ? deleted : std::nullopt;
        result.templates[identity] =
            ImageTemplate{std::move(merged.body), a != ours.templates.end() ? a->second.record : 0};
    }

    // The marks follow the history: a card is "changed on two devices"
    // while its history holds a losing version the user has not seen.
    uint64_t highest = result.meta.highestClock;
    result.meta.changedOnTwoDevices.clear();
    for (const auto& [identity, card] : result.cards) {
        SeeClock(highest, card.body);
        if (HasMergeLoser(card.history))
            result.meta.changedOnTwoDevices.push_back(identity);
    }
    for (const auto& [identity, folder] : result.folders) {
        highest = std::max(highest, folder.body.nameStamp.clock);
        if (folder.body.deleted)
            highest = std::max(highest, folder.body.deleted->stamp.clock);
    }
    for (const auto& [identity, entry] : result.templates)
        SeeClock(highest, entry.body);
    for (const DeletedObject& entry : result.deletions.deleted)
        highest = std::max(highest, entry.stamp.clock);
    result.meta.highestClock = highest;

    out.report = BuildReport(ours, theirs, result);
    return out;
}

}  // namespace merge
