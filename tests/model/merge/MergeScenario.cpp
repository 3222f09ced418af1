/*
 * Builds random merge scenarios for the merge tests and checks their outcome. A Replica owns one
 * copy of a SafeImage and edits it with stamps from its own clock. That clock reads a millisecond
 * counter that each stamp moves forward, and it starts past the image's highest clock. Card edits
 * go through ChangeCard, which closes a history version from the card's state before and after the
 * edit. CommonSafe uses a Replica to build the starting safe that the tests then hand to several
 * replicas. WhatWasLost compares an input against a merged image and names the first folder,
 * deletion, card, field state or history version that the merge neither kept nor left in a
 * history.
 */
#include "MergeScenario.h"

#include <algorithm>
#include <vector>

#include "model/NameText.h"
#include "model/NoCaseCompare.h"
#include "model/merge/CardMerge.h"
#include "model/merge/Merge.h"

namespace mergetest {

namespace {

// Base of every replica's simulated millisecond counter. Each Replica adds 0 to 120,000 to it, so
// the starting times of two replicas differ by at most 120,000 ms.
constexpr uint64_t kStart = 1'800'000'000'000ull;  // UTC ms, 2027

// The names collide once trimmed and compared without case ("Work" and "work ", "Mail" and
// "mail"), so copies edited apart can make folders that the merge joins and cards with matching
// titles.
const std::u16string kFolderNames[] = {u"Work", u"work ", u" Home", u"Bank"};
const std::u16string kTitles[] = {u"Mail", u"Bank", u"Shop", u"mail"};

// The list must hold at least one entry (n > 0), since the range is 0 to n - 1.
std::u16string Pick(std::mt19937& random, const std::u16string* list, size_t n) {
    return list[std::uniform_int_distribution<size_t>(0, n - 1)(random)];
}

bool Live(const merge::ImageFolder& folder) {
    return !folder.body.deleted;
}

// Only the closed time and the changes are compared, not the flags, so a version whose loser flag
// was cleared still matches its flagged original.
bool SameVersion(const HistoryVersion& a, const HistoryVersion& b) {
    return a.closed == b.closed && a.changes == b.changes;
}

// A state the history closed: one a change replaced or removed. The state
// an "added" change holds is the one its version left, and says nothing of
// what came after it (a field added apart under the same id, say).
bool Holds(const CardHistory& history, const FieldState& state) {
    // Only changes whose kind lies from kValue to kRemoved, other than kAdded, count as holding a
    // replaced state. An added change's earlier state says nothing about what came after it.
    for (const HistoryVersion& version : history.versions)
        for (const HistoryChange& change : version.changes)
            if (change.fieldId == state.id && change.what >= ChangeKind::kValue &&
                change.what <= ChangeKind::kRemoved && change.what != ChangeKind::kAdded &&
                change.earlier == state)
                return true;
    return false;
}

// Counts versions that are not merge losers, because the cap applies to these alone.
size_t Ordinary(const CardHistory& history) {
    return static_cast<size_t>(
        std::count_if(history.versions.begin(), history.versions.end(),
                      [](const HistoryVersion& v) { return !v.IsMergeLoser(); }));
}

}  // namespace

Replica::Replica(merge::SafeImage image, uint32_t tag, std::mt19937& random)
    : image_(std::move(image)), tag_(tag), random_(random) {
    // Each device's clock is off by up to a minute either way.
    millis_ = kStart + std::uniform_int_distribution<uint64_t>(0, 120'000)(random_);
    // The tag becomes the replica part of every stamp, so equal millisecond times on two replicas
    // still give distinct stamps.
    clock_.SetReplica(tag_);
    clock_.SetSource([this] { return millis_; });
    // Seeing the image's highest clock makes the replica's later stamps come after every stamp
    // already in its copy, whatever its own offset was.
    clock_.See(image_.meta.highestClock);
}

// Each byte takes the low 8 bits of one draw, so identities, like everything else, follow from the
// seed.
Identity Replica::NewIdentity() {
    Identity identity;
    for (uint8_t& byte : identity.bytes)
        byte = static_cast<uint8_t>(random_());
    return identity;
}

Stamp Replica::Next() {
    // Time moves on by 0 to 3 ms per stamp, so consecutive stamps may share a millisecond and
    // leave the ordering to the clock.
    millis_ += std::uniform_int_distribution<uint64_t>(0, 3)(random_);
    const Stamp stamp = clock_.Next();
    // The meta record tracks the largest clock stamped here, which a later Replica built from this
    // image will See.
    image_.meta.highestClock = std::max(image_.meta.highestClock, stamp.clock);
    return stamp;
}

template <typename Change>
void Replica::ChangeCard(merge::ImageCard& card, Change change) {
    const FiledCard before{card.body, card.folder};
    change(card);
    const FiledCard after{card.body, card.folder};
    // Next() is called even when CloseVersion yields no version, so a change that alters nothing
    // still uses a stamp. The cap keeps the history at the default size.
    if (auto version = CloseVersion(before, after, Next())) {
        card.history.Add(std::move(*version));
        card.history.ApplyCap(CardHistory::kDefaultCap);
    }
}

// With live = true this picks among cards that are not deleted, and with false among deleted ones.
// It returns null when there are none.
merge::ImageCard* Replica::PickCard(bool live) {
    std::vector<merge::ImageCard*> cards;
    for (auto& [identity, card] : image_.cards)
        if (static_cast<bool>(card.body.deleted) != live)
            cards.push_back(&card);
    if (cards.empty())
        return nullptr;
    return cards[std::uniform_int_distribution<size_t>(0, cards.size() - 1)(random_)];
}

const Identity* Replica::PickFolder() {
    std::vector<const Identity*> folders;
    for (const auto& [identity, folder] : image_.folders)
        if (Live(folder))
            folders.push_back(&identity);
    if (folders.empty())
        return nullptr;
    return folders[std::uniform_int_distribution<size_t>(0, folders.size() - 1)(random_)];
}

Identity Replica::AddFolder(std::u16string name) {
    merge::ImageFolder folder;
    folder.body.identity = NewIdentity();
    folder.body.name = std::move(name);
    folder.body.nameStamp = Next();
    const Identity identity = folder.body.identity;
    image_.folders[identity] = std::move(folder);
    return identity;
}

// One stamp serves the icon, folder and layout stamps and both fields. nextFieldId starts at 3
// because ids 1 and 2 are taken. Creating a card adds no history version.
Identity Replica::AddCard(const Identity& folder, std::u16string title) {
    merge::ImageCard card;
    const Stamp stamp = Next();
    card.body.identity = NewIdentity();
    card.body.iconStamp = card.body.folderStamp = card.body.layoutStamp = stamp;
    card.body.nextFieldId = 3;
    card.body.fields.push_back(FieldState{1, stamp, 0, {}, u"Title", std::move(title)});
    card.body.fields.push_back(FieldState{2, stamp, 4, {}, u"Password", u"pw"});
    card.folder = folder;
    card.history.card = card.body.identity;
    const Identity identity = card.body.identity;
    image_.cards[identity] = std::move(card);
    return identity;
}

// field is an index into the card's fields, not a field id. at() throws when the index is out of
// range.
void Replica::EditField(const Identity& card, size_t field, std::u16string value) {
    ChangeCard(image_.cards.at(card), [&](merge::ImageCard& c) {
        c.body.fields.at(field).value = std::move(value);
        c.body.fields.at(field).stamp = Next();
    });
}

uint16_t Replica::AddField(const Identity& card, std::u16string name, std::u16string value) {
    uint16_t id = 0;
    ChangeCard(image_.cards.at(card), [&](merge::ImageCard& c) {
        // The id comes from nextFieldId, so two copies of one card give the same id to fields they
        // add apart.
        id = c.body.nextFieldId++;
        c.body.fields.push_back(FieldState{id, Next(), 0, {}, std::move(name), std::move(value)});
    });
    return id;
}

// A deletion bypasses ChangeCard and closes no history version. The deletion records the card's
// folder as its origin.
void Replica::DeleteCard(const Identity& card) {
    merge::ImageCard& c = image_.cards.at(card);
    c.body.deleted = Deletion{Next(), c.folder};
}

void Replica::RestoreCard(const Identity& card) {
    // A restore is a change: it moves the card back into its folder.
    ChangeCard(image_.cards.at(card), [&](merge::ImageCard& c) {
        c.body.deleted.reset();
        c.body.folderStamp = Next();
    });
}

void Replica::Move(const Identity& card, const Identity& folder) {
    ChangeCard(image_.cards.at(card), [&](merge::ImageCard& c) {
        c.folder = folder;
        c.body.folderStamp = Next();
    });
}

// One stamp covers the folder and every card in it that is not already deleted. The folder's own
// deletion has an empty origin, and each card's deletion names the folder. Cards deleted earlier
// keep their own deletion.
void Replica::DeleteFolder(const Identity& folder) {
    const Stamp stamp = Next();
    image_.folders.at(folder).body.deleted = Deletion{stamp, {}};
    for (auto& [identity, card] : image_.cards)
        if (card.folder == folder && !card.body.deleted)
            card.body.deleted = Deletion{stamp, folder};
}

void Replica::RandomEdits(int n) {
    for (int i = 0; i < n; ++i)
        RandomEdit();
}

void Replica::RandomEdit() {
    // The card and folder are picked before the kind is drawn. Each kind returns without a change
    // when its conditions fail, so RandomEdits(n) makes at most n changes.
    std::uniform_int_distribution<int> kind(0, 13);
    const std::u16string value =
        u"v" + std::u16string(1, static_cast<char16_t>(u'a' + random_() % 26));
    merge::ImageCard* card = PickCard(true);
    const Identity* folder = PickFolder();
    switch (kind(random_)) {
        case 0:
            if (folder)
                AddCard(*folder, Pick(random_, kTitles, std::size(kTitles)));
            return;
        case 1:
        case 2:
            if (card && !card->body.fields.empty())
                EditField(card->body.identity, random_() % card->body.fields.size(), value);
            return;
        case 3:  // a field added
            if (card)
                AddField(card->body.identity, u"Extra", value);
            return;
        case 4:  // a field removed
            if (card && !card->body.fields.empty())
                ChangeCard(*card, [&](merge::ImageCard& c) {
                    const size_t at = random_() % c.body.fields.size();
                    const uint16_t id = c.body.fields[at].id;
                    c.body.fields.erase(c.body.fields.begin() + static_cast<ptrdiff_t>(at));
                    const Stamp stamp = Next();
                    // The removed list keeps one entry per field id, with the newest stamp, sorted
                    // by id.
                    auto& removed = c.body.removed;
                    std::erase_if(removed, [&](const RemovedField& r) { return r.id == id; });
                    removed.push_back(RemovedField{id, stamp});
                    std::sort(
                        removed.begin(), removed.end(),
                        [](const RemovedField& a, const RemovedField& b) { return a.id < b.id; });
                });
            return;
        case 5:  // a field renamed
            if (card && !card->body.fields.empty())
                ChangeCard(*card, [&](merge::ImageCard& c) {
                    FieldState& field = c.body.fields[random_() % c.body.fields.size()];
                    field.name = u"N" + value;
                    field.stamp = Next();
                });
            return;
        case 6:
            if (card)
                ChangeCard(*card, [&](merge::ImageCard& c) {
                    c.body.note.value = value;
                    c.body.note.stamp = Next();
                });
            return;
        case 7:
            if (card)
                ChangeCard(*card, [&](merge::ImageCard& c) {
                    c.body.icon = static_cast<uint16_t>(random_() % 8);
                    c.body.iconStamp = Next();
                });
            return;
        case 8:
            // A move happens only to a live folder other than the card's current one.
            if (card && folder && *folder != card->folder)
                Move(card->body.identity, *folder);
            return;
        case 9:  // the fields' order
            if (card && card->body.fields.size() > 1)
                ChangeCard(*card, [&](merge::ImageCard& c) {
                    std::swap(c.body.fields.front(), c.body.fields.back());
                    c.body.layoutStamp = Next();
                });
            return;
        case 10:
            if (card)
                DeleteCard(card->body.identity);
            return;
        case 11:
            // A deleted card is restored only while its folder still exists and is live.
            if (merge::ImageCard* gone = PickCard(false);
                gone && image_.folders.count(gone->folder) && Live(image_.folders.at(gone->folder)))
                RestoreCard(gone->body.identity);
            return;
        case 12: {  // a new folder, never one of a name this copy has
            const std::u16string name = Pick(random_, kFolderNames, std::size(kFolderNames));
            // Skipping a name that matches a live folder after trimming and case folding means one
            // copy never holds two folders that the merge would join within itself.
            for (const auto& [identity, other] : image_.folders)
                if (Live(other) && CompareNoCase(TrimName(other.body.name), TrimName(name)) == 0)
                    return;
            AddFolder(name);
            return;
        }
        case 13:
            // Half the time a deleted card is purged. Otherwise, and whenever no deleted card
            // exists, a folder is deleted if the image holds more than one folder, deleted ones
            // included.
            if (merge::ImageCard* gone = PickCard(false); gone && random_() % 2) {
                // Purged for good: only the deletions record remembers it.
                image_.deletions.Add(
                    DeletedObject{gone->body.identity, 0, gone->body.deleted->stamp});
                image_.cards.erase(gone->body.identity);
            } else if (folder && image_.folders.size() > 1) {
                DeleteFolder(*folder);
            }
            return;
    }
}

merge::SafeImage CommonSafe(std::mt19937& random, int cards) {
    merge::SafeImage empty;
    // The maker's tag differs from the tags 1 to 3 that the tests give their replicas.
    Replica maker(std::move(empty), 0xC0FFEE, random);
    maker.Image().meta.lineage = maker.NewIdentity();
    const Identity home = maker.AddFolder(u"Personal");
    // With cards == 0 the safe holds only the "Personal" folder and no "Work" folder.
    if (cards == 0)
        return maker.Image();
    const Identity work = maker.AddFolder(u"Work");
    for (int i = 0; i < cards; ++i) {
        // Even-numbered cards go to Work and have field 1 edited, so they start with one history
        // version. Odd ones go to Personal. For example, cards = 2 gives "Mail" (edited) in Work
        // and "Bank" in Personal.
        const Identity card = maker.AddCard(i % 2 ? home : work, kTitles[i % std::size(kTitles)]);
        if (i % 2 == 0)
            maker.EditField(card, 1, u"first");
    }
    return maker.Image();
}

// Returns an empty string when nothing of input is missing from merged, or else a short
// description of the first thing missing.
std::string WhatWasLost(const merge::SafeImage& input, const merge::SafeImage& merged) {
    auto hex = [](const Identity& identity) { return identity.Hex().substr(0, 8); };
    for (const auto& [identity, folder] : input.folders)
        if (!merged.folders.count(merged.deletions.Resolve(identity)))
            return "folder " + hex(identity);
    for (const DeletedObject& entry : input.deletions.deleted) {
        const DeletedObject* kept = merged.deletions.Find(entry.identity);
        // An input deletion is kept when merged holds the same or a newer entry for it, or when
        // its identity now resolves to another object.
        if ((kept && kept->stamp >= entry.stamp) ||
            merged.deletions.Resolve(entry.identity) != entry.identity)
            continue;
        // A folder's deletion lives on in its body, or counts no more once
        // the folder was renamed after it.
        auto folder = merged.folders.find(entry.identity);
        // A kind 1 entry still present among the merged folders is excused when that folder
        // carries a deletion at least as new, or was renamed at or after the deletion's stamp.
        if (entry.kind == 1 && folder != merged.folders.end() &&
            ((folder->second.body.deleted && folder->second.body.deleted->stamp >= entry.stamp) ||
             folder->second.body.nameStamp >= entry.stamp))
            continue;
        return "deletion of " + hex(entry.identity);
    }
    for (const auto& [identity, card] : input.cards) {
        auto found = merged.cards.find(identity);
        if (found == merged.cards.end())
            return "card " + hex(identity);
        const merge::ImageCard& now = found->second;
        // The cap may drop an ordinary old version; nothing else may go.
        const bool capped = Ordinary(now.history) >= merge::kMergeHistoryCap;
        std::vector<FieldState> states = card.body.fields;
        states.push_back(card.body.note);
        for (const FieldState& state : states) {
            // The note is matched by its id against the body's note, and other states are matched
            // anywhere among the current fields.
            const bool current = state.id == FieldState::kNoteId
                                     ? now.body.note == state
                                     : std::find(now.body.fields.begin(), now.body.fields.end(),
                                                 state) != now.body.fields.end();
            if (!current && !Holds(now.history, state) && !capped)
                return "field " + std::to_string(state.id) + " of card " + hex(identity);
        }
        for (const HistoryVersion& version : card.history.versions) {
            const bool kept =
                std::any_of(now.history.versions.begin(), now.history.versions.end(),
                            [&](const HistoryVersion& v) { return SameVersion(v, version); });
            if (kept || capped)
                continue;
            // A losing version may go once its state is current or held.
            if (version.IsMergeLoser() && version.changes.size() == 1) {
                const FieldState& state = version.changes[0].earlier;
                const bool current = std::find(now.body.fields.begin(), now.body.fields.end(),
                                               state) != now.body.fields.end() ||
                                     now.body.note == state;
                if (current || Holds(now.history, state))
                    continue;
            }
            return "history version of card " + hex(identity);
        }
    }
    return {};
}

}  // namespace mergetest
