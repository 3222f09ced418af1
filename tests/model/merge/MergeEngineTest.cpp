// The merge end to end through the engine: copies of one safe on in-memory
// file systems, edited apart, merged into one another by loading their
// records, merging and writing the result back in one batch; and a crash
// at every write of a merge, after which the safe is as before or as after.
#include <gtest/gtest.h>

#include <memory>

#include "MemFs.h"
#include "MergeScenario.h"
#include "TestDb.h"
#include "arkstore/records/ArkDatabase.h"
#include "model/FolderList.h"
#include "model/SafeDatabase.h"
#include "model/merge/ApplyImage.h"
#include "model/merge/Merge.h"
#include "model/merge/MergeMark.h"

namespace {

using arktest::Disk;
using arktest::Fault;
using arktest::MemFs;
using merge::SafeImage;

constexpr const char16_t* kSafe = u"\\Safe";
constexpr const char16_t* kPassword = u"pw";

#ifdef ZAFORA_SANITIZED
constexpr uint32_t kScenarios = 20;
#else
constexpr uint32_t kScenarios = 100;
#endif

std::unique_ptr<SafeDatabase> SafeOver(MemFs& fs) {
    return std::make_unique<SafeDatabase>([&fs]() -> MArkDatabase* {
        auto* db = new ark::ArkDatabase(&fs);
        db->SetKeyCost(arktest::kCheapPasses, arktest::kCheapMemoryKiB);
        return db;
    });
}

// An unlocked safe with its meta record loaded, or null.
std::unique_ptr<SafeDatabase> Unlocked(MemFs& fs, bool readOnly = false) {
    auto safe = SafeOver(fs);
    FolderList folders;
    if (!(readOnly ? safe->OpenReadOnly(kSafe) : safe->Open(kSafe)) ||
        !safe->CheckPassword(kPassword) || !safe->LoadFolders(folders))
        return nullptr;
    return safe;
}

SafeImage Load(SafeDatabase& safe) {
    SafeImage image;
    EXPECT_EQ(merge::LoadImage(safe, image), merge::LoadResult::kLoaded);
    return image;
}

// Writes image over what the safe holds, in one batch.
bool Write(SafeDatabase& safe, const SafeImage& image) {
    const SafeImage before = Load(safe);
    safe.BeginBatch();
    if (!merge::ApplyImage(safe, before, image))
        return false;
    return safe.EndBatch();
}

// The content, the highest clock aside (the writer moves it past the
// merge's own stamp).
bool SameSaved(SafeImage saved, const SafeImage& expected) {
    saved.meta.highestClock = expected.meta.highestClock;
    return merge::SameContent(saved, expected);
}

// Merges the safe on `other` into the one on `into`; what was merged.
SafeImage MergeInto(MemFs& into, MemFs& other) {
    auto them = Unlocked(other, true);
    auto us = Unlocked(into);
    if (!them || !us) {
        ADD_FAILURE() << "a copy does not open";
        return {};
    }
    const SafeImage ours = Load(*us);
    const SafeImage merged = merge::Merge(ours, Load(*them)).image;
    if (!merge::ChangesAnything(ours, merged))
        return merged;
    us->BeginBatch();
    EXPECT_TRUE(merge::ApplyImage(*us, ours, merged));
    EXPECT_TRUE(us->EndBatch());
    return merged;
}

class MergeThroughEngine : public arktest::CheapStretch {
protected:
    // A new safe holding the common safe of the seed.
    Disk CommonDisk(std::mt19937& random, int cards) {
        MemFs fs;
        auto safe = SafeOver(fs);
        EXPECT_TRUE(safe->Create(kSafe));
        EXPECT_TRUE(safe->SetPassword(kPassword));
        safe.reset();
        auto open = Unlocked(fs);
        SafeImage common = mergetest::CommonSafe(random, cards);
        SafeImage empty = Load(*open);
        common.meta = empty.meta;
        EXPECT_TRUE(Write(*open, common));
        open.reset();
        return fs.Current();
    }

    // The disk after n random edits of replica `tag` on it.
    Disk Edited(const Disk& disk, uint32_t tag, int n, std::mt19937& random) {
        MemFs fs(disk);
        auto safe = Unlocked(fs);
        mergetest::Replica replica(Load(*safe), tag, random);
        replica.RandomEdits(n);
        EXPECT_TRUE(Write(*safe, replica.Image()));
        safe.reset();
        return fs.Current();
    }

    static SafeImage ImageOf(const Disk& disk) {
        MemFs fs(disk);
        auto safe = Unlocked(fs, true);
        return safe ? Load(*safe) : SafeImage{};
    }
};

TEST_F(MergeThroughEngine, CopiesMergedInAnyOrderEndTheSame) {
    for (uint32_t seed = 1; seed <= kScenarios && !HasFailure(); ++seed) {
        std::mt19937 random(seed);
        const Disk common = CommonDisk(random, 3);
        const Disk a = Edited(common, 1, 4, random);
        const Disk b = Edited(common, 2, 4, random);
        const Disk c = Edited(common, 3, 4, random);
        const SafeImage expected =
            merge::Merge(merge::Merge(ImageOf(a), ImageOf(b)).image, ImageOf(c)).image;

        // A takes B, then C.
        MemFs fa(a), fb(b), fc(c);
        MergeInto(fa, fb);
        const SafeImage first = MergeInto(fa, fc);
        EXPECT_TRUE(SameSaved(ImageOf(fa.Current()), expected)) << "seed " << seed << ": (A B) C";
        // C takes B, then A takes C.
        MemFs fa2(a), fc2(c), fb2(b);
        MergeInto(fc2, fb2);
        MergeInto(fa2, fc2);
        EXPECT_TRUE(SameSaved(ImageOf(fa2.Current()), expected)) << "seed " << seed << ": A (C B)";
        // Merged again: nothing is written beyond what an open and unlock do.
        int64_t mark = fa.mutations();
        Unlocked(fa).reset();
        const int64_t opening = fa.mutations() - mark;
        mark = fa.mutations();
        MergeInto(fa, fb);
        EXPECT_EQ(fa.mutations() - mark, opening) << "seed " << seed << ": merging B again wrote";
        (void)first;
    }
}

TEST_F(MergeThroughEngine, ACrashAtEveryWriteLeavesTheSafeBeforeOrAfter) {
    std::mt19937 random(11);
    const Disk common = CommonDisk(random, 2);
    const Disk a = Edited(common, 1, 5, random);
    const Disk b = Edited(common, 2, 5, random);
    const SafeImage before = ImageOf(a);
    const SafeImage after = merge::Merge(before, ImageOf(b)).image;
    ASSERT_FALSE(merge::SameContent(before, after)) << "the scenario merges nothing";

    int64_t points = 0;
    {
        MemFs fa(a), fb(b);
        auto them = Unlocked(fb, true);
        auto us = Unlocked(fa);
        fa.Arm(Fault::kNone, 0);
        us->BeginBatch();
        ASSERT_TRUE(merge::ApplyImage(*us, before, after));
        ASSERT_TRUE(us->EndBatch());
        points = fa.mutations();
    }
    ASSERT_GT(points, 0);
    bool beforeSeen = false, afterSeen = false;
    for (int64_t k = 1; k <= points; ++k) {
        MemFs fa(a);
        auto us = Unlocked(fa);
        ASSERT_NE(us, nullptr);
        fa.Arm(Fault::kCrash, k);
        us->BeginBatch();
        if (merge::ApplyImage(*us, before, after))
            us->EndBatch();
        us.reset();
        ASSERT_TRUE(fa.faultHit()) << "write " << k;
        MemFs restarted(fa.DiskAfterCrash(arktest::Loss::kDropUnflushed));
        auto again = Unlocked(restarted);
        ASSERT_NE(again, nullptr) << "crash at write " << k << ": the safe does not open";
        const SafeImage found = Load(*again);
        const bool old = merge::SameContent(found, before);
        EXPECT_TRUE(old || SameSaved(found, after)) << "crash at write " << k << " of " << points;
        (old ? beforeSeen : afterSeen) = true;
    }
    // The loop crossed the commit.
    EXPECT_TRUE(beforeSeen);
    EXPECT_TRUE(afterSeen);
}

TEST_F(MergeThroughEngine, OpeningAMarkedCardClearsTheMarkAndAMergeDoesNotBringItBack) {
    std::mt19937 random(5);
    const Disk common = CommonDisk(random, 1);
    const Identity card = ImageOf(common).cards.begin()->first;
    auto edit = [&](const Disk& disk, uint32_t tag, const char16_t* value) {
        MemFs fs(disk);
        auto safe = Unlocked(fs);
        mergetest::Replica replica(Load(*safe), tag, random);
        replica.EditField(card, 1, value);
        EXPECT_TRUE(Write(*safe, replica.Image()));
        safe.reset();
        return fs.Current();
    };
    MemFs a(edit(common, 1, u"from A")), b(edit(common, 2, u"from B"));
    MergeInto(a, b);
    {
        auto safe = Unlocked(a);
        ASSERT_TRUE(merge::IsChangedOnTwoDevices(*safe, card));
        ASSERT_TRUE(
            merge::ClearChangedOnTwoDevices(*safe, Load(*safe).cards.at(card).record, card));
        EXPECT_FALSE(merge::IsChangedOnTwoDevices(*safe, card));
    }
    MergeInto(a, b);
    const SafeImage after = ImageOf(a.Current());
    EXPECT_TRUE(after.meta.changedOnTwoDevices.empty());
    for (const HistoryVersion& version : after.cards.at(card).history.versions)
        EXPECT_FALSE(version.IsMergeLoser());
    // Nothing was lost: the other device's value is still in the history.
    EXPECT_EQ(mergetest::WhatWasLost(ImageOf(b.Current()), after), "");
}

}  // namespace
