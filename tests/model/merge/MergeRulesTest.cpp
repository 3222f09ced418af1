// The merge's rules on small copies: each test edits a common safe on two
// replicas and checks what the merge keeps, loses into the history, marks
// and reports.
#include <gtest/gtest.h>

#include <algorithm>

#include "MergeScenario.h"
#include "model/merge/CardMerge.h"
#include "model/merge/Merge.h"

namespace {

using merge::Merge;
using merge::MergeReport;
using merge::SafeImage;
using mergetest::Replica;

class MergeRules : public ::testing::Test {
protected:
    // random is declared before common and so is initialized first, which matters because
    // CommonSafe draws from it. Every test starts from the same two-card safe built from seed 7.
    MergeRules() : random(7), common(mergetest::CommonSafe(random, 2)) {
        // card is the first card in the image's card order, and folder is the folder it sits in.
        card = common.cards.begin()->first;
        folder = common.cards.begin()->second.folder;
    }

    // at() throws if the image has no such card.
    const merge::ImageCard& CardOf(const SafeImage& image) const { return image.cards.at(card); }
    static bool Marked(const SafeImage& image, const Identity& id) {
        const auto& marks = image.meta.changedOnTwoDevices;
        return std::find(marks.begin(), marks.end(), id) != marks.end();
    }
    // Counts versions flagged as merge losers, which the cap test counts separately from ordinary
    // ones.
    static size_t Losers(const merge::ImageCard& c) {
        return static_cast<size_t>(
            std::count_if(c.history.versions.begin(), c.history.versions.end(),
                          [](const HistoryVersion& v) { return v.IsMergeLoser(); }));
    }

    std::mt19937 random;
    SafeImage common;
    Identity card, folder;
};

TEST_F(MergeRules, AFieldChangedOnBothSidesKeepsTheNewerAndMarksTheCard) {
    Replica a(common, 1, random), b(common, 2, random);
    a.EditField(card, 1, u"from A");
    b.EditField(card, 1, u"from B");
    const FieldState& fromA = CardOf(a.Image()).body.fields[1];
    const FieldState& fromB = CardOf(b.Image()).body.fields[1];
    // Which edit is newer depends on the replicas' random clock offsets, so the test works out the
    // winner instead of fixing it.
    const bool bNewer = fromB.stamp > fromA.stamp;
    const FieldState& winner = bNewer ? fromB : fromA;
    const FieldState& loser = bNewer ? fromA : fromB;

    const merge::MergeResult result = Merge(a.Image(), b.Image());
    const merge::ImageCard& merged = CardOf(result.image);
    EXPECT_EQ(merged.body.fields[1], winner);
    ASSERT_EQ(Losers(merged), 1u);
    const HistoryVersion& lost =
        *std::find_if(merged.history.versions.begin(), merged.history.versions.end(),
                      [](const HistoryVersion& v) { return v.IsMergeLoser(); });
    // The losing version keeps the loser's field as the earlier state of its first change.
    EXPECT_EQ(lost.changes.at(0).earlier, loser);
    EXPECT_TRUE(Marked(result.image, card));
    EXPECT_EQ(result.report.Count(MergeReport::What::kMarked), 1u);
    // A change is counted only when the winner came from b, the right-hand input. If A's value
    // wins, A's copy gains a losing version and a mark but its field stays the same.
    EXPECT_EQ(result.report.Count(MergeReport::What::kChanged), bNewer ? 1u : 0u);

    // Seen from the other side the same; merged again, nothing more.
    EXPECT_TRUE(merge::SameContent(result.image, Merge(b.Image(), a.Image()).image));
    // Merging B again adds no second losing version and reports nothing.
    const merge::MergeResult again = Merge(result.image, b.Image());
    EXPECT_EQ(Losers(CardOf(again.image)), 1u);
    EXPECT_TRUE(again.report.Empty());
}

// B still holds the common state, so A's edit wins with no losing version and no mark.
TEST_F(MergeRules, AnEditOfTheCommonStateIsNoConflict) {
    Replica a(common, 1, random), b(common, 2, random);
    a.EditField(card, 1, u"only A");
    const merge::MergeResult result = Merge(b.Image(), a.Image());
    EXPECT_EQ(CardOf(result.image).body.fields[1].value, u"only A");
    EXPECT_EQ(Losers(CardOf(result.image)), 0u);
    EXPECT_FALSE(Marked(result.image, card));
    EXPECT_EQ(result.report.Count(MergeReport::What::kChanged), 1u);
}

TEST_F(MergeRules, OpeningTheCardOnOneCopyClearsTheMarkForGood) {
    Replica a(common, 1, random), b(common, 2, random);
    a.EditField(card, 1, u"A");
    b.EditField(card, 1, u"B");
    SafeImage seen = Merge(a.Image(), b.Image()).image;
    // unseen keeps the loser flags and the mark, as the copy that never opened the card.
    const SafeImage unseen = seen;
    // The user opened the card: its losing versions are ordinary ones now.
    for (HistoryVersion& version : seen.cards.at(card).history.versions)
        version.flags = 0;
    seen.meta.changedOnTwoDevices.clear();
    // The merge must not bring the flags or the mark back from the copy that still has them.
    const SafeImage result = Merge(unseen, seen).image;
    EXPECT_EQ(Losers(CardOf(result)), 0u);
    EXPECT_FALSE(Marked(result, card));
}

// A deletion against an edit on the other copy: the later one decides.
TEST_F(MergeRules, ADeletionLosesToALaterEditAndWinsOverAnEarlierOne) {
    struct Case {
        const char* name;
        bool editAfterDeletion;
    };
    for (const Case& c : {Case{"edit after", true}, Case{"edit before", false}}) {
        Replica deleter(common, 1, random), editor(common, 2, random);
        // See moves the second replica's clock past the first one's stamp, so the second action is
        // certainly later whatever the clock offsets are.
        if (c.editAfterDeletion) {
            deleter.DeleteCard(card);
            editor.See(CardOf(deleter.Image()).body.deleted->stamp);
            editor.EditField(card, 0, u"changed later");
        } else {
            editor.EditField(card, 0, u"changed first");
            deleter.See(CardOf(editor.Image()).body.fields[0].stamp);
            deleter.DeleteCard(card);
        }
        const merge::MergeResult toEditor = Merge(editor.Image(), deleter.Image());
        const merge::MergeResult toDeleter = Merge(deleter.Image(), editor.Image());
        // The card stays deleted only when the deletion came after the edit.
        EXPECT_EQ(CardOf(toEditor.image).body.deleted.has_value(), !c.editAfterDeletion) << c.name;
        EXPECT_TRUE(merge::SameContent(toEditor.image, toDeleter.image)) << c.name;
        // The user is told on both sides.
        EXPECT_EQ(toEditor.report.Count(c.editAfterDeletion ? MergeReport::What::kKept
                                                            : MergeReport::What::kDeleted),
                  1u)
            << c.name;
        // Only the deleter's copy sees the card come back, and only when the edit was later.
        EXPECT_EQ(toDeleter.report.Count(MergeReport::What::kRestored),
                  c.editAfterDeletion ? 1u : 0u)
            << c.name;
    }
}

TEST_F(MergeRules, AMoveAndAnEditMergeApart) {
    Replica a(common, 1, random), b(common, 2, random);
    const Identity other = a.AddFolder(u"Other");
    // B is handed A's new folder, so the merge only has to combine A's move with B's field edit.
    b.Image().folders[other] = a.Image().folders.at(other);
    a.Move(card, other);
    b.EditField(card, 0, u"edited");
    const merge::MergeResult result = Merge(b.Image(), a.Image());
    EXPECT_EQ(CardOf(result.image).folder, other);
    EXPECT_EQ(CardOf(result.image).body.fields[0].value, u"edited");
    EXPECT_EQ(result.report.Count(MergeReport::What::kMoved), 1u);
    EXPECT_FALSE(Marked(result.image, card));
}

TEST_F(MergeRules, FoldersOfOneNameMadeApartBecomeOneAndCardsMadeApartStayTwo) {
    Replica a(common, 1, random), b(common, 2, random);
    const Identity fa = a.AddFolder(u"Travel");
    // " travel " equals "Travel" once trimmed and compared without case, so the two folders are
    // joined.
    const Identity fb = b.AddFolder(u" travel ");
    const Identity ca = a.AddCard(fa, u"Same title");
    const Identity cb = b.AddCard(fb, u"Same title");
    const merge::MergeResult result = Merge(a.Image(), b.Image());
    // The lower identity survives, and the higher one resolves to it through the merged deletions
    // record. Cards in either folder end up in the survivor.
    const Identity survivor = std::min(fa, fb);
    EXPECT_EQ(result.image.folders.count(std::max(fa, fb)), 0u);
    EXPECT_EQ(result.image.deletions.Resolve(std::max(fa, fb)), survivor);
    EXPECT_EQ(result.image.cards.at(ca).folder, survivor);
    EXPECT_EQ(result.image.cards.at(cb).folder, survivor);
    // A join is reported only when the left-hand input's folder, fa, is the one dropped, that is
    // when fa > fb.
    EXPECT_EQ(result.report.Count(MergeReport::What::kJoined), fa > fb ? 1u : 0u);
}

TEST_F(MergeRules, ARemovedFieldStaysRemovedUnlessEditedAfter) {
    for (bool editAfter : {false, true}) {
        Replica remover(common, 1, random), editor(common, 2, random);
        auto remove = [&] {
            merge::ImageCard& c = remover.Image().cards.at(card);
            const FiledCard before{c.body, c.folder};
            // The removal is recorded with its own stamp before the field is erased, and a version
            // is closed from the card's state before to its state after.
            c.body.removed.push_back(RemovedField{c.body.fields[1].id, remover.Next()});
            c.body.fields.erase(c.body.fields.begin() + 1);
            c.history.Add(*CloseVersion(before, FiledCard{c.body, c.folder}, remover.Next()));
        };
        // Here the edit comes first and the remover sees it, so the removal is later and the
        // edited field goes to the history as a loser.
        if (!editAfter) {
            editor.EditField(card, 1, u"edited");
            remover.See(CardOf(editor.Image()).body.fields[1].stamp);
        }
        remove();
        if (editAfter) {
            editor.See(CardOf(remover.Image()).body.removed.back().stamp);
            editor.EditField(card, 1, u"edited");
        }
        const SafeImage result = Merge(remover.Image(), editor.Image()).image;
        const auto& fields = CardOf(result).body.fields;
        // The card starts with two fields. A removal that wins leaves one field, and a later edit
        // keeps both.
        EXPECT_EQ(fields.size(), editAfter ? 2u : 1u) << editAfter;
        // The edit that lost to the removal is in the history.
        EXPECT_EQ(Losers(CardOf(result)), editAfter ? 0u : 1u) << editAfter;
    }
}

TEST_F(MergeRules, TheCapIsAppliedAfterTheUnionAndNeverToLosingVersions) {
    Replica a(common, 1, random), b(common, 2, random);
    // The two sides edit different fields, which merge apart without conflict. Only the final edit
    // of field 1 by A conflicts with B's edits.
    for (int i = 0; i < 8; ++i) {
        a.EditField(card, 0, u"a" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        b.EditField(card, 1, u"b" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    }
    a.EditField(card, 1, u"conflict");
    const SafeImage result = Merge(a.Image(), b.Image()).image;
    const merge::ImageCard& merged = CardOf(result);
    // After the union, ordinary versions are cut to kMergeHistoryCap, and the one losing version
    // is kept on top of them.
    EXPECT_EQ(merged.history.versions.size() - Losers(merged), merge::kMergeHistoryCap);
    EXPECT_EQ(Losers(merged), 1u);
    // Newest first.
    for (size_t i = 1; i < merged.history.versions.size(); ++i)
        EXPECT_GE(merged.history.versions[i - 1].closed, merged.history.versions[i].closed);
}

// Fields added apart take the same next field id and are joined as one
// field: the newer stays, the older is kept in the history (as the state its
// "added" version holds) and the card is marked, so nothing is lost and the
// user is told.
TEST_F(MergeRules, FieldsAddedApartUnderOneIdAreJoinedAndTheOlderIsKept) {
    Replica a(common, 1, random), b(common, 2, random);
    const uint16_t id = a.AddField(card, u"PIN", u"1234");
    // Both replicas start from the same nextFieldId, so their new fields share an id.
    ASSERT_EQ(b.AddField(card, u"Recovery code", u"ABCD-EFGH"), id);
    // The lambda returns a default FieldState when no field has the id.
    const auto state = [&](const SafeImage& image) {
        for (const FieldState& field : CardOf(image).body.fields)
            if (field.id == id)
                return field;
        return FieldState{};
    };
    const FieldState fromA = state(a.Image()), fromB = state(b.Image());
    // NewerField decides which of the two fields stays, and the older one must then be found in
    // the history.
    const bool bNewer = merge::NewerField(fromB, fromA);

    const merge::MergeResult result = Merge(a.Image(), b.Image());
    EXPECT_EQ(state(result.image), bNewer ? fromB : fromA);
    EXPECT_EQ(mergetest::WhatWasLost(a.Image(), result.image), "");
    EXPECT_EQ(mergetest::WhatWasLost(b.Image(), result.image), "");
    EXPECT_TRUE(Marked(result.image, card));
    EXPECT_TRUE(merge::SameContent(result.image, Merge(b.Image(), a.Image()).image));
}

}  // namespace
