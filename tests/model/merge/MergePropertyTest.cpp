// The merge's laws over random copies of one safe: three replicas edit a
// common safe apart (some merge one another between their edits), then are
// merged in several orders and groupings. The seed of a failing scenario is
// in the message; MERGE_SEED=n runs that one alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "MergeScenario.h"
#include "model/merge/Merge.h"

namespace {

using merge::Merge;
using merge::SafeImage;
using mergetest::Replica;

#ifdef ZAFORA_SANITIZED
// When ZAFORA_SANITIZED is defined, 1,000 scenarios run instead of 10,000.
constexpr uint32_t kScenarios = 1'000;
#else
constexpr uint32_t kScenarios = 10'000;
#endif

// M keeps only the merged image and drops the report, so each law below compares images alone.
SafeImage M(const SafeImage& a, const SafeImage& b) {
    return Merge(a, b).image;
}

// Prints a deletion as clock/replica plus the first 8 hex digits of its origin, or "none". This
// lets a deletion present on one side only show up in the message.
std::string Show(const std::optional<Deletion>& d) {
    if (!d)
        return "none";
    return std::to_string(d->stamp.clock) + "/" + std::to_string(d->stamp.replica) + " in " +
           d->origin.Hex().substr(0, 8);
}

// Each field prints as id@clock, with the clock reduced modulo 100000. For example, id 2 with
// clock 1800000012345 prints " 2@12345".
std::string Ids(const CardBody& body) {
    std::string ids;
    for (const FieldState& field : body.fields)
        ids += " " + std::to_string(field.id) + "@" + std::to_string(field.stamp.clock % 100000);
    return ids;
}

// The first object in which two images differ, for the message.
std::string FirstDifference(const SafeImage& a, const SafeImage& b) {
    // Only cards of a are walked. A card present on the right alone is caught by the size check
    // after the loop.
    for (const auto& [identity, card] : a.cards) {
        auto other = b.cards.find(identity);
        if (other == b.cards.end())
            return "card " + identity.Hex() + " only on the left";
        if (!(card.body == other->second.body)) {
            const CardBody& x = card.body;
            const CardBody& y = other->second.body;
            // The message names every part of the body that differs, and for the fields it lists
            // both sides' ids and stamps.
            return "card " + identity.Hex() + ": body" +
                   (x.fields != y.fields ? ": fields" + Ids(x) + " against" + Ids(y) : "") +
                   (x.note != y.note ? ": note" : "") +
                   (x.deleted != y.deleted
                        ? ": deletion " + Show(x.deleted) + " against " + Show(y.deleted)
                        : "") +
                   (x.removed != y.removed ? ": removed" : "") +
                   (x.iconStamp != y.iconStamp ? ": icon" : "") +
                   (x.folderStamp != y.folderStamp ? ": folder stamp" : "") +
                   (x.layoutStamp != y.layoutStamp ? ": layout" : "");
        }
        if (card.folder != other->second.folder)
            return "card " + identity.Hex() + ": folder";
        // Histories are compared by length only. Differing contents fall through to the last
        // message.
        if (card.history.versions.size() != other->second.history.versions.size())
            return "card " + identity.Hex() + ": history of " +
                   std::to_string(card.history.versions.size()) + " versions against " +
                   std::to_string(other->second.history.versions.size());
    }
    // Every card of a was found in b by this point, so differing sizes mean b has extra cards.
    if (a.cards.size() != b.cards.size())
        return "more cards on the right";
    if (a.folders.size() != b.folders.size())
        return "folders: " + std::to_string(a.folders.size()) + " against " +
               std::to_string(b.folders.size());
    for (const auto& [identity, folder] : a.folders)
        if (!b.folders.count(identity) || !(folder.body == b.folders.at(identity).body)) {
            std::string why = "folder " + identity.Hex();
            if (!b.folders.count(identity))
                return why + " only on the left";
            const FolderBody& x = folder.body;
            const FolderBody& y = b.folders.at(identity).body;
            return why + (x.name != y.name ? ": name" : "") +
                   (x.nameStamp != y.nameStamp ? ": name stamp" : "") +
                   (x.deleted != y.deleted
                        ? ": deletion " + Show(x.deleted) + " against " + Show(y.deleted)
                        : "") +
                   (x.icon != y.icon ? ": icon" : "");
        }
    // The remaining message covers the meta record and history contents, which are not compared
    // one by one here.
    if (!(a.deletions == b.deletions))
        return "deletions record";
    return "meta record (or a history's versions)";
}

// The macro expects a variable named seed in scope, as Scenario provides.
#define EXPECT_SAME(a, b, what)           \
    EXPECT_TRUE(merge::SameContent(a, b)) \
        << "seed " << seed << ": " << what << ": " << FirstDifference(a, b)

// One scenario; false after the first broken law (the rest would repeat it).
bool Scenario(uint32_t seed) {
    // All random choices in the scenario come from this generator seeded with seed, so one seed
    // gives one scenario.
    std::mt19937 random(seed);
    const SafeImage common = mergetest::CommonSafe(random);
    Replica a(common, 1, random), b(common, 2, random), c(common, 3, random);
    std::uniform_int_distribution<int> edits(0, 5);
    a.RandomEdits(edits(random));
    b.RandomEdits(edits(random));
    c.RandomEdits(edits(random));
    // Some copies have merged another already, and edited on.
    if (random() % 3 == 0) {
        b.Image() = M(b.Image(), c.Image());
        b.RandomEdits(edits(random));
    }
    const SafeImage& A = a.Image();
    const SafeImage& B = b.Image();
    const SafeImage& C = c.Image();

    // Commutativity, idempotence and absorption: merging in either order agrees, and merging a
    // copy again changes nothing.
    const SafeImage ab = M(A, B);
    EXPECT_SAME(ab, M(B, A), "merge(A, B) and merge(B, A)");
    EXPECT_SAME(M(A, A), A, "merge(A, A)");
    EXPECT_SAME(M(ab, B), ab, "merging B again");
    EXPECT_SAME(M(ab, A), ab, "merging A again");
    EXPECT_SAME(M(ab, ab), ab, "merging a merge into itself");

    // left, the result of (A B) C, is the reference that the other groupings and orders must
    // match.
    const SafeImage left = M(ab, C);
    EXPECT_SAME(left, M(A, M(B, C)), "(A B) C and A (B C)");
    EXPECT_SAME(left, M(M(C, A), B), "(A B) C and (C A) B");
    EXPECT_SAME(left, M(B, M(C, A)), "(A B) C and B (C A)");
    // Nothing of any input may be missing from left, whether kept current or in a history.
    for (const SafeImage* input : {&A, &B, &C}) {
        const std::string lost = mergetest::WhatWasLost(*input, left);
        EXPECT_EQ(lost, "") << "seed " << seed << ": the merge lost a " << lost;
    }
    // Cards made apart stay apart: one card per identity of every copy.
    std::set<Identity> identities;
    for (const SafeImage* input : {&A, &B, &C})
        for (const auto& [identity, card] : input->cards)
            identities.insert(identity);
    // Counts distinct identities across the three inputs and expects that many cards in left.
    EXPECT_EQ(left.cards.size(), identities.size()) << "seed " << seed;
    // HasFailure looks at the whole test, so once any seed has failed, later seeds also return
    // false.
    return !testing::Test::HasFailure();
}

TEST(MergeLaws, HoldOverRandomEditsOnThreeReplicas) {
    mergetest::RunSeeds("MERGE_SEED", kScenarios, Scenario);
}

}  // namespace
