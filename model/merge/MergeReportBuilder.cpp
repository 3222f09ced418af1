/*
 * Builds the list of lines a merge report shows by comparing our image with the merged one, object
 * kind by object kind. Folders are matched by map lookups. Cards are walked in the merged map's
 * identity order, and two OrderedCursor walkers over ours and theirs follow along without fresh
 * searches. Templates go through the same CompareBodies step as cards, without the moved check.
 * Theirs is only consulted to tell which cards their side deleted while ours kept them.
 */
#include "model/merge/MergeReportBuilder.h"

#include <algorithm>

#include "model/merge/CardMerge.h"

namespace merge {

namespace {

using What = MergeReport::What;
using Object = MergeReport::Object;

// Every change of a part comes with a newer stamp: comparing the stamps
// (and ids) tells a change without comparing the texts.
bool ContentDiffers(const CardBody& a, const CardBody& b) {
    // Cheap checks come first: a different field count, note stamp, icon or layout stamp, or
    // removed flag settles it before the per-field loop.
    if (a.fields.size() != b.fields.size() || a.note.stamp != b.note.stamp ||
        a.iconStamp != b.iconStamp || a.layoutStamp != b.layoutStamp || a.removed != b.removed)
        return true;
    // Fields are compared by position, so the same two fields in swapped order count as a change:
    // ids (7, 9) against (9, 7) differ at index 0.
    for (size_t i = 0; i < a.fields.size(); ++i)
        if (a.fields[i].id != b.fields[i].id || a.fields[i].stamp != b.fields[i].stamp)
            return true;
    return false;
}

// What became of one card or template that ours held.
void CompareBodies(MergeReport& report, Object object, const CardBody& was, const CardBody& now,
                   bool moved) {
    // Every line takes the identity and title from the merged body, so a renamed card is listed
    // under its new title.
    auto line = [&](What what) {
        report.lines.push_back(MergeReport::Line{what, object, now.identity, CardTitle(now)});
    };
    // A deletion is reported alone: the early return keeps a card that was deleted and also edited
    // or moved from gaining further lines.
    if (!was.deleted && now.deleted) {
        line(What::kDeleted);
        return;
    }
    // Restored is not exclusive: a card restored, edited and refiled yields three lines,
    // kRestored, kChanged and kMoved, in that order.
    if (was.deleted && !now.deleted)
        line(What::kRestored);
    if (ContentDiffers(was, now))
        line(What::kChanged);
    if (moved)
        line(What::kMoved);
}

// Finds entries of an identity-ordered map for identities asked in
// ascending order, walking it once instead of searching it each time.
template <class Map>
class OrderedCursor {
public:
    explicit OrderedCursor(const Map& map) : at_(map.begin()), end_(map.end()) {}
    const typename Map::mapped_type* Find(const Identity& identity) {
        // Find only moves forward, so callers must ask in ascending identity order. An identity
        // smaller than one already passed is never found again.
        while (at_ != end_ && at_->first < identity)
            ++at_;
        // The pointer refers into the map, so it stays valid only while the map is unchanged.
        return at_ != end_ && at_->first == identity ? &at_->second : nullptr;
    }

private:
    typename Map::const_iterator at_, end_;
};

}  // namespace

MergeReport BuildReport(const SafeImage& ours, const SafeImage& theirs, const SafeImage& merged) {
    MergeReport report;
    auto line = [&](What what, Object object, const Identity& identity, std::u16string name) {
        report.lines.push_back(MergeReport::Line{what, object, identity, std::move(name)});
    };
    // A folder of ours absent from the merged image gets a kJoined line under our name, since
    // there is no merged body to name it by. The deletion and change checks below may both add a
    // line for the same folder.
    for (const auto& [identity, folder] : ours.folders) {
        auto now = merged.folders.find(identity);
        if (now == merged.folders.end()) {
            line(What::kJoined, Object::kFolder, identity, folder.body.name);
            continue;
        }
        const FolderBody& body = now->second.body;
        if (!folder.body.deleted && body.deleted)
            line(What::kDeleted, Object::kFolder, identity, body.name);
        else if (folder.body.deleted && !body.deleted)
            line(What::kRestored, Object::kFolder, identity, body.name);
        if (folder.body.name != body.name || folder.body.icon != body.icon)
            line(What::kChanged, Object::kFolder, identity, body.name);
    }
    // A folder only the merged image holds is reported as created, even when it is marked deleted,
    // unlike new cards and templates.
    for (const auto& [identity, folder] : merged.folders)
        if (!ours.folders.count(identity))
            line(What::kCreated, Object::kFolder, identity, folder.body.name);

    // Both cursors advance in step with the loop below, which visits merged cards in ascending
    // identity order as the cursors require.
    OrderedCursor oursCards(ours.cards), theirCards(theirs.cards);
    for (const auto& [identity, card] : merged.cards) {
        const ImageCard* was = oursCards.Find(identity);
        const ImageCard* other = theirCards.Find(identity);
        // A card new to ours but deleted in the merged image gets no line at all.
        if (!was) {
            if (!card.body.deleted)
                line(What::kCreated, Object::kCard, identity, CardTitle(card.body));
            continue;
        }
        CompareBodies(report, Object::kCard, was->body, card.body, was->folder != card.folder);
        // Deleted on their side and kept here: changed after the deletion.
        if (!card.body.deleted && !was->body.deleted) {
            // Their deletion shows either as a deleted card in their image or as an entry in their
            // deletions record; either one, with the card alive on both sides here, gives a kKept
            // line.
            if ((other && other->body.deleted) || theirs.deletions.Find(identity))
                line(What::kKept, Object::kCard, identity, CardTitle(card.body));
        }
        // Cards already in our meta's changedOnTwoDevices list are not reported again; only a
        // merge loser that is newly marked gets a kMarked line.
        const auto& marks = ours.meta.changedOnTwoDevices;
        if (HasMergeLoser(card.history) &&
            std::find(marks.begin(), marks.end(), identity) == marks.end())
            line(What::kMarked, Object::kCard, identity, CardTitle(card.body));
    }
    // Templates have no folder, so CompareBodies is called with moved false and never reports
    // kMoved.
    for (const auto& [identity, entry] : merged.templates) {
        auto was = ours.templates.find(identity);
        if (was == ours.templates.end()) {
            if (!entry.body.deleted)
                line(What::kCreated, Object::kTemplate, identity, CardTitle(entry.body));
            continue;
        }
        CompareBodies(report, Object::kTemplate, was->second.body, entry.body, false);
    }
    return report;
}

}  // namespace merge
