// A merge too large for one batch, written as a new safe that is switched in
// for the old files: the result is the merge in memory, records keep their
// ids and the copy its replica identity, and a failure at any write or
// rename of the way leaves the old safe or the merged one, whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "MergeScenario.h"
#include "TestDb.h"
#include "arkstore/records/ArkDatabase.h"
#include "model/FolderList.h"
#include "model/MetaRecord.h"
#include "model/SafeDatabase.h"
#include "model/SafeFiles.h"
#include "model/merge/ApplyImage.h"
#include "model/merge/Merge.h"
#include "model/merge/WriteMerged.h"
#include "platform/system/DevicePaths.h"
#include "tests/model/FailingFiles.h"

namespace fs = std::filesystem;

namespace {

using merge::SafeImage;
using merge::WriteResult;

constexpr const char16_t* kSafe = u"\\Safe";
constexpr const char16_t* kPassword = u"pw";

// The content, the highest clock aside (the writer moves it past the
// merge's own stamp).
bool SameSaved(SafeImage saved, const SafeImage& expected) {
    saved.meta.highestClock = expected.meta.highestClock;
    return merge::SameContent(saved, expected);
}

SafeImage Load(SafeDatabase& safe) {
    SafeImage image;
    EXPECT_EQ(merge::LoadImage(safe, image), merge::LoadResult::kLoaded);
    return image;
}

class MergeSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zafora-merge-switch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        platform::SetDeviceFolder(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A safe over the (failing) files at the cheapest stretch, keeping its
    // replica file as the program does.
    std::unique_ptr<SafeDatabase> NewSafe() {
        auto safe = std::make_unique<SafeDatabase>([this]() -> MArkDatabase* {
            auto* db = new ark::ArkDatabase(&files);
            db->SetKeyCost(arktest::kCheapPasses, arktest::kCheapMemoryKiB);
            return db;
        });
        safe->SetReplicaFileAtUnlock(true);
        return safe;
    }

    // The safe unlocked, its meta record loaded; null when it does not open.
    std::unique_ptr<SafeDatabase> Unlocked() {
        auto safe = NewSafe();
        FolderList folders;
        if (!safe->Open(kSafe) || !safe->CheckPassword(kPassword) || !safe->LoadFolders(folders))
            return nullptr;
        return safe;
    }

    // A new safe holding image (with the safe's own meta record); what it
    // holds then.
    SafeImage Created(SafeImage image) {
        {
            auto made = NewSafe();
            EXPECT_TRUE(made->Create(kSafe));
            EXPECT_TRUE(made->SetPassword(kPassword));
        }
        auto safe = Unlocked();
        const SafeImage empty = Load(*safe);
        image.meta = empty.meta;
        EXPECT_EQ(merge::WriteMerged(*safe, empty, image), WriteResult::kWritten);
        return Load(*safe);
    }

    // A small safe edited on two replicas: this safe holds the first's edits.
    void SmallMerge(SafeImage& before, SafeImage& after) {
        std::mt19937 random(11);
        const SafeImage common = Created(mergetest::CommonSafe(random, 3));
        mergetest::Replica a(common, 1, random), b(common, 2, random);
        a.RandomEdits(5);
        b.RandomEdits(5);
        {
            auto safe = Unlocked();
            ASSERT_EQ(merge::WriteMerged(*safe, common, a.Image()), WriteResult::kWritten);
        }
        auto safe = Unlocked();
        before = Load(*safe);
        after = merge::Merge(before, b.Image()).image;
        ASSERT_TRUE(merge::ChangesAnything(before, after)) << "the scenario merges nothing";
    }

    // Sends the merge through the switch, whatever the batch would take.
    WriteResult SwitchMerge(SafeDatabase& safe, const SafeImage& ours, const SafeImage& merged) {
        merge::WriteOptions options;
        options.password = kPassword;
        options.freeEntries = 0;
        return merge::WriteMerged(safe, ours, merged, options);
    }

    std::vector<std::string> Files(const std::string& in) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(in))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    size_t Count(const std::string& part) const {
        const auto names = Files(folder);
        return std::count_if(names.begin(), names.end(), [&](const std::string& name) {
            return name.find(part) != std::string::npos;
        });
    }
    // The folder's files copied to `to` (made), or put back from there.
    void Save(const std::string& to) {
        fs::create_directory(to);
        for (const std::string& name : Files(folder))
            fs::copy_file(folder + "/" + name, to + "/" + name);
    }
    void Restore(const std::string& from) {
        for (const std::string& name : Files(folder))
            fs::remove(folder + "/" + name);
        for (const std::string& name : Files(from))
            fs::copy_file(from + "/" + name, folder + "/" + name);
    }

    std::string folder;
    modeltest::FailingFiles files;
};

// Every card rewritten and given a history: the batch would hold a holder
// per rewritten record beside every record in use, more than the index has.
TEST_F(MergeSwitch, AMergeTooLargeForOneBatchIsWrittenAsANewSafe) {
    constexpr int kCards = 11000;
    std::mt19937 random(3);
    mergetest::Replica maker(mergetest::CommonSafe(random, 0), 1, random);
    const Identity home = maker.Image().folders.begin()->first;
    for (int i = 0; i < kCards; ++i)
        maker.AddCard(home, u"card " + std::u16string(1, char16_t(u'a' + i % 26)));
    const SafeImage ours = Created(maker.Image());
    ASSERT_EQ(ours.cards.size(), size_t{kCards});

    mergetest::Replica other(ours, 2, random);
    for (const auto& [identity, card] : ours.cards)
        other.EditField(identity, 0, u"changed on the other device");
    const SafeImage merged = merge::Merge(ours, other.Image()).image;

    auto us = Unlocked();
    ASSERT_NE(us, nullptr);
    const Identity replica = us->Replica();
    // A copy in use has saved more often than the new safe will have.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(us->ChangeMeta([](MetaRecord&) {}));
    EXPECT_GT(merge::BatchEntries(ours, merged),
              us->Engine()->GetExtendedAccess()->CountFreeEntries());
    merge::WriteOptions options;
    EXPECT_EQ(merge::WriteMerged(*us, ours, merged, options), WriteResult::kNeedsPassword);
    EXPECT_TRUE(SameSaved(Load(*us), ours)) << "written without a password";
    options.password = kPassword;
    ASSERT_EQ(merge::WriteMerged(*us, ours, merged, options), WriteResult::kSwitched);

    // Open in the old one's place, as the merge in memory, the lineage, sync
    // key, record ids and replica identity kept; the old files set aside.
    ASSERT_NE(us->Meta(), nullptr);
    EXPECT_EQ(us->Replica(), replica);
    const SafeImage written = Load(*us);
    EXPECT_TRUE(SameSaved(written, merged));
    EXPECT_TRUE(written.meta.syncKey == ours.meta.syncKey);
    EXPECT_EQ(written.meta.lastMerge, written.meta.highestClock);
    for (const auto& [identity, card] : ours.cards)
        ASSERT_EQ(written.cards.at(identity).record, card.record);
    for (const auto& [identity, folderEntry] : ours.folders)
        EXPECT_EQ(written.folders.at(identity).record, folderEntry.record);
    EXPECT_GE(Count(".pre-merge.bak"), 2u);  // at least the index and the data file
    EXPECT_EQ(Count("SafeRepaired"), 0u);

    // The next unlock finds the same copy; an edit after it adds a record.
    us.reset();
    auto again = Unlocked();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Replica(), replica);
    SafeImage edited = Load(*again);
    EXPECT_TRUE(SameSaved(edited, merged));
    mergetest::Replica later(edited, 3, random);
    later.AddCard(home, u"after the merge");
    ASSERT_EQ(merge::WriteMerged(*again, edited, later.Image()), WriteResult::kWritten);
    EXPECT_TRUE(SameSaved(Load(*again), later.Image()));
}

// Every write of the switch's way broken in turn, once and from then on (a
// full disk): the safe then opens as it was or as merged, whole.
TEST_F(MergeSwitch, AFailedWriteLeavesTheOldSafeOrTheMergedOneWhole) {
    SafeImage before, after;
    SmallMerge(before, after);
    const std::string saved = folder + "/saved";
    Save(saved);

    files.Arm(0, false);
    {
        auto us = Unlocked();
        ASSERT_EQ(SwitchMerge(*us, before, after), WriteResult::kSwitched);
    }
    const int64_t points = files.Count();
    ASSERT_GT(points, 10);
    bool beforeSeen = false, afterSeen = false;
    for (const bool once : {true, false}) {
        for (int64_t at = 1; at <= points; ++at) {
            SCOPED_TRACE((once ? "fails once at write " : "fails from write ") +
                         std::to_string(at));
            Restore(saved);
            files.Arm(at, once);
            if (auto us = Unlocked())
                (void)SwitchMerge(*us, before, after);
            files.Arm(0, false);
            auto opened = Unlocked();
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->Damage().problems, 0u);
            const SafeImage found = Load(*opened);
            const bool old = merge::SameContent(found, before);
            EXPECT_TRUE(old || SameSaved(found, after));
            (old ? beforeSeen : afterSeen) = true;
        }
    }
    EXPECT_TRUE(beforeSeen);
    EXPECT_TRUE(afterSeen);
}

// The switch stopped after any of its renames: the next start completes it
// (as it completes a repair's) and the merged safe opens whole.
TEST_F(MergeSwitch, AnInterruptedSwitchIsCompletedAtTheNextStart) {
    SafeImage before, after;
    SmallMerge(before, after);
    {
        auto us = Unlocked();
        ASSERT_EQ(SwitchMerge(*us, before, after), WriteResult::kSwitched);
    }
    const std::string switched = folder + "/switched";
    Save(switched);
    // The renames in order: the old index, journal and data file set aside,
    // then the new data file and journal moved in (the index last).
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"Safe.ind", "Safe.ind.x.pre-merge.bak"}, {"Safe.tmp", "Safe.tmp.x.pre-merge.bak"},
        {"Safe.dat", "Safe.dat.x.pre-merge.bak"}, {"SafeRepaired.dat", "Safe.dat"},
        {"SafeRepaired.tmp", "Safe.tmp"},
    };
    for (size_t stop = 0; stop <= steps.size(); ++stop) {
        SCOPED_TRACE(stop);
        // Back to the eve of the switch: the old safe in place, the new one
        // beside it.
        for (const std::string& name : Files(folder))
            fs::remove(folder + "/" + name);
        for (const std::string& name : Files(switched)) {
            std::string to = name;
            if (const size_t bak = name.find(".pre-merge.bak"); bak != std::string::npos)
                to = name.substr(0, 8);  // "Safe.ind"
            else if (name != "Safe.rep" && name != "Safe.lck")
                to = "SafeRepaired" + name.substr(4);
            fs::copy_file(switched + "/" + name, folder + "/" + to);
        }
        for (size_t i = 0; i < stop; ++i)
            if (fs::exists(folder + "/" + steps[i].first))
                fs::rename(folder + "/" + steps[i].first, folder + "/" + steps[i].second);
        ASSERT_TRUE(FinishRepairSwitch(kSafe, RepairedSafePath(kSafe)));
        auto opened = Unlocked();
        ASSERT_NE(opened, nullptr);
        const SafeImage found = Load(*opened);
        if (stop == 0)
            EXPECT_TRUE(merge::SameContent(found, before));
        else
            EXPECT_TRUE(SameSaved(found, after));
    }
}

// Only a safe open for writing is replaced: a reader's open leaves the
// files as they were.
TEST_F(MergeSwitch, ASafeOpenForReadingIsNeverReplaced) {
    SafeImage before, after;
    SmallMerge(before, after);
    const auto names = Files(folder);
    auto reader = NewSafe();
    FolderList folders;
    ASSERT_TRUE(reader->OpenReadOnly(kSafe) && reader->CheckPassword(kPassword) &&
                reader->LoadFolders(folders));
    EXPECT_EQ(SwitchMerge(*reader, before, after), WriteResult::kFailed);
    EXPECT_EQ(Files(folder), names);
    auto opened = Unlocked();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(merge::SameContent(Load(*opened), before));
}

}  // namespace
