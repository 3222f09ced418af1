// The sync run over the real engine: two or three devices, each with its own
// view of the sync folder, files copied between the views by hand. Keys met
// on another device, bundles that must change nothing, failures that must
// write nothing, a device folder copied to make a second device, and two
// devices that stop writing once they agree.
#include <gtest/gtest.h>

#include <functional>

#include "SyncDevice.h"
#include "model/MetaRecord.h"
#include "model/ReplicaFile.h"
#include "model/sync/Bundle.h"
#include "model/sync/KeyWrap.h"
#include "model/sync/PasswordChange.h"

namespace {

using safesync::SyncStatus;
using synctest::Device;
using synctest::kPassword;

// What both devices must agree on: the content, the bookkeeping of bundle
// numbers and clocks aside (every device keeps its own).
merge::SafeImage Content(merge::SafeImage image) {
    // The image is taken by value, so clearing these fields leaves the caller's image unchanged.
    image.meta.replicas.clear();
    image.meta.highestClock = 0;
    return image;
}

// Records how often each question was asked and with which device and time. OtherPassword hands
// back give and succeeds only when give is non-empty, so a default Asker declines.
class Asker : public safesync::SyncAsker {
public:
    bool OtherPassword(const std::u16string& device, uint64_t changedAt,
                       secure::SecretText& password) override {
        ++asked;
        askedDevice = device;
        askedAt = changedAt;
        password = give;
        return !give.empty();
    }
    bool UseItHereToo(const std::u16string&, uint64_t) override {
        ++useAsked;
        return use;
    }
    secure::SecretText give;
    bool use = false;
    int asked = 0, useAsked = 0;
    std::u16string askedDevice;
    uint64_t askedAt = 0;
};

class SyncRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed of 7 gives every test the same three-card shared safe, separate from the
        // edit generator seeded with 11.
        std::mt19937 random(7);
        common = synctest::NewSafe(u"\\SafeA", random, 3);
        a = std::make_unique<Device>(u"\\SafeA", common, u"desk");
        // B starts from A's files at another path without A's replica file, so the two devices
        // have different replicas and bundle names.
        b = std::make_unique<Device>(
            u"\\SafeB", synctest::CopiedSafe(common, u"\\SafeA", u"\\SafeB", false), u"hand");
        ASSERT_TRUE(a->Unlock());
        ASSERT_TRUE(b->Unlock());
    }

    // The bundle name is derived from the replica identity, so a renewed replica writes under a
    // new name.
    std::string NameOf(Device& device) { return safesync::BundleName(device.Safe().Replica()); }
    // Copies `from`'s bundle (or the named file) into to's view, as `as`.
    void Copy(Device& from, Device& to, std::string name = {}, std::string as = {}) {
        // With no name given, the source device's own bundle is copied.
        if (name.empty())
            name = NameOf(from);
        ASSERT_TRUE(from.folder.files.count(name)) << name;
        // The copy keeps the name unless `as` is given; the tests use that to make conflict
        // copies.
        to.folder.files[as.empty() ? name : as] = from.folder.files.at(name);
    }
    void ExpectSame(Device& x, Device& y, const char* what) {
        EXPECT_TRUE(merge::SameContent(Content(x.Image()), Content(y.Image()))) << what;
    }
    static bundles::KeyId KeyOf(Device& device) {
        return bundles::KeyIdOf(device.Safe().Meta()->syncKey);
    }

    // Declared first, so the device folder exists before SetUp builds the devices and is destroyed
    // only after them.
    synctest::DeviceFolder replicaFiles;
    std::mt19937 random{11};
    arktest::Disk common;
    std::unique_ptr<Device> a, b;
};

TEST_F(SyncRunTest, TwoDevicesTakeEachOthersEditsAndSeeEachOther) {
    a->Edit(random, 4);
    ASSERT_EQ(a->Sync(), SyncStatus::kDone);
    EXPECT_TRUE(a->Report().written);
    // A's first written bundle is numbered 1, and the replica state records it.
    EXPECT_EQ(a->Report().bundleNumber, 1u);
    EXPECT_EQ(a->Safe().ReplicaState()->lastBundle, 1u);
    Copy(*a, *b);
    b->Edit(random, 4);
    ASSERT_EQ(b->Sync(), SyncStatus::kDone);
    EXPECT_EQ(b->Report().merged, 1u);
    ASSERT_EQ(b->Report().lastSeen.size(), 1u);
    EXPECT_EQ(b->Report().lastSeen[0].device, u"desk");
    EXPECT_EQ(b->Report().lastSeen[0].number, 1u);
    EXPECT_EQ(b->Report().lastSeen[0].replica, a->Safe().Replica());
    // B's meta now remembers bundle 1 as the last one seen from A's replica.
    EXPECT_EQ(b->Safe().Meta()->LastBundle(a->Safe().Replica()), 1u);
    Copy(*b, *a);
    ASSERT_EQ(a->Sync(), SyncStatus::kDone);
    EXPECT_EQ(a->Report().merged, 1u);
    EXPECT_FALSE(a->Report().merge.Empty()) << "the report says what B's bundle changed";
    ExpectSame(*a, *b, "after one exchange each way");

    // Across a lock: the replica file keeps the number, and our last bundle
    // what it holds and the key's wrap (no password needed).
    a->Lock();
    ASSERT_TRUE(a->Unlock());
    safesync::SyncReport unchanged;
    // A null password works here: the number and the wrap come back from the replica file and A's
    // last bundle.
    ASSERT_EQ(a->Run().Write(nullptr, unchanged), SyncStatus::kDone);
    EXPECT_FALSE(unchanged.written) << "our last bundle, read back, holds all of it";
    const merge::SafeImage before = a->Image();
    a->Edit(random, 4);
    ASSERT_FALSE(merge::SameContent(before, a->Image())) << "the edits changed nothing";
    safesync::SyncReport report;
    ASSERT_EQ(a->Run().Write(nullptr, report), SyncStatus::kDone);
    // Expecting 3 shows the bundle count went on from the syncs before the lock instead of
    // restarting.
    EXPECT_EQ(report.bundleNumber, 3u);
}

// A write after nothing was saved reads nothing of the safe, but only while
// our bundle is still the one we wrote: one that went is written again.
TEST_F(SyncRunTest, NothingSavedIsNothingToWriteUnlessOurBundleWent) {
    a->Edit(random, 2);
    ASSERT_EQ(a->Sync(), SyncStatus::kDone);
    ASSERT_TRUE(a->Report().written);
    const std::string ours = safesync::BundleName(a->Safe().ReplicaState()->replica);
    struct Step {
        const char* what;
        std::function<void()> before;
        bool written;
    };
    // The steps run in order and each depends on the state the one before left: a write, then
    // nothing, then a write again.
    const Step steps[] = {
        {"nothing saved", [] {}, false},
        {"our bundle removed", [&] { a->folder.files.erase(ours); }, true},
        {"nothing saved again", [] {}, false},
        {"our bundle replaced", [&] { a->folder.files[ours].back() ^= 1; }, true},
        {"an edit", [&] { a->Edit(random, 1); }, true},
        {"after the edit's bundle", [] {}, false},
    };
    for (const Step& step : steps) {
        step.before();
        safesync::SyncReport report;
        ASSERT_EQ(a->Run().Write(nullptr, report), SyncStatus::kDone) << step.what;
        EXPECT_EQ(report.written, step.written) << step.what;
        // After every step exactly one file holds our name: removed or altered bundles are
        // replaced, never duplicated.
        ASSERT_EQ(a->folder.files.count(ours), 1u) << step.what;
    }
}

TEST_F(SyncRunTest, TheUnlocksMergeLeavesTheWrapThatTheLocksWriteNeeds) {
    safesync::SyncReport report;
    // A fresh unlock has not yet merged with the password, so there is no wrap for the key; the
    // write refuses and the folder stays empty.
    EXPECT_EQ(a->Run().Write(nullptr, report), SyncStatus::kNoKeyWrap);
    EXPECT_TRUE(a->folder.files.empty());
    ASSERT_EQ(a->Run().Merge(kPassword, nullptr, report), SyncStatus::kDone);
    ASSERT_EQ(a->Run().Write(nullptr, report), SyncStatus::kDone);
    EXPECT_TRUE(report.written);
}

TEST_F(SyncRunTest, DevicesThatAgreeStopWritingBundles) {
    a->Edit(random, 3);
    b->Edit(random, 3);
    int lastWrites = 0;
    // Only the final round's writes count: by then each device's merge of the other's bookkeeping
    // must have stopped producing bundles.
    for (int round = 0; round < 6; ++round) {
        ASSERT_EQ(a->Sync(), SyncStatus::kDone);
        const bool aWrote = a->Report().written;
        Copy(*a, *b);
        ASSERT_EQ(b->Sync(), SyncStatus::kDone);
        const bool bWrote = b->Report().written;
        Copy(*b, *a);
        lastWrites = aWrote + bWrote;
    }
    EXPECT_EQ(lastWrites, 0) << "each merge of the other's bookkeeping made a new bundle";
    ExpectSame(*a, *b, "after the rounds");
    // At most 3 bundles from A over six rounds, so the writing stopped early.
    EXPECT_LE(a->Safe().ReplicaState()->lastBundle, 3u);
}

TEST_F(SyncRunTest, BundlesThatMustNotBeMergedChangeNothing) {
    ASSERT_EQ(a->Sync(), SyncStatus::kDone);
    Copy(*a, *b);
    ASSERT_EQ(b->Sync(), SyncStatus::kDone);  // B has merged A's bundle 1
    const std::vector<uint8_t> first = a->folder.files.at(NameOf(*a));
    a->Edit(random, 3);
    ASSERT_EQ(a->Sync(), SyncStatus::kDone);  // bundle 2, which B has not seen
    const std::vector<uint8_t> second = a->folder.files.at(NameOf(*a));

    // Another safe's bundle.
    std::mt19937 other(3);
    Device stranger(u"\\SafeC", synctest::NewSafe(u"\\SafeC", other, 1), u"other");
    ASSERT_TRUE(stranger.Unlock());
    ASSERT_EQ(stranger.Sync(), SyncStatus::kDone);
    const std::vector<uint8_t> foreign = stranger.folder.files.at(NameOf(stranger));

    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char* what;
        std::function<Bytes()> bytes;
        // A pointer to member, so each case names the report counter that must read 1 after its
        // merge.
        size_t safesync::SyncReport::*counter;
    };
    // Each flip copies the second bundle and XORs one byte with 0x20. The offset is taken modulo
    // the size, so an offset past the end wraps around.
    auto flipped = [&](size_t at) {
        return [&second, at] {
            Bytes b = second;
            b[at % b.size()] ^= 0x20;
            return b;
        };
    };
    const size_t headerEnd = 199 + 4;  // "desk" is 4 bytes
    const Case cases[] = {
        {"the bundle merged before (a stale copy)", [&] { return first; },
         &safesync::SyncReport::notNewer},
        {"a byte of the payload changed", flipped(second.size() - 40),
         &safesync::SyncReport::damaged},
        {"a byte of the number changed", flipped(4 + 2 + 32), &safesync::SyncReport::damaged},
        {"a byte of the device name changed", flipped(headerEnd - 25),
         &safesync::SyncReport::damaged},
        {"the last message cut off", [&] { return Bytes(second.begin(), second.end() - 17); },
         &safesync::SyncReport::damaged},
        {"only the header", [&] { return Bytes(second.begin(), second.begin() + headerEnd); },
         &safesync::SyncReport::damaged},
        {"not a bundle", [] { return Bytes(300, 'x'); }, &safesync::SyncReport::damaged},
        {"another safe's bundle", [&] { return foreign; }, &safesync::SyncReport::otherLineage},
    };
    const merge::SafeImage before = b->Image();
    const Bytes ownBefore = b->folder.files.at(NameOf(*b));
    for (const Case& c : cases) {
        // Every case is planted under A's bundle name in B's view, replacing the one before.
        b->folder.files[NameOf(*a)] = c.bytes();
        // B's file-system mutation count before the merge; the same count afterwards means the
        // safe was not written.
        const int64_t mutations = b->fs.mutations();
        safesync::SyncReport report;
        ASSERT_EQ(b->Run().Merge(kPassword, nullptr, report), SyncStatus::kDone) << c.what;
        EXPECT_EQ(report.*c.counter, 1u) << c.what;
        EXPECT_EQ(report.merged, 0u) << c.what;
        EXPECT_EQ(b->fs.mutations(), mutations) << c.what << ": the safe was written";
        EXPECT_TRUE(merge::SameContent(b->Image(), before)) << c.what;
        EXPECT_EQ(b->folder.files.at(NameOf(*b)), ownBefore) << c.what;
    }
    // The bundle itself is merged.
    b->folder.files[NameOf(*a)] = second;
    safesync::SyncReport report;
    ASSERT_EQ(b->Run().Merge(kPassword, nullptr, report), SyncStatus::kDone);
    EXPECT_EQ(report.merged, 1u);
}

TEST_F(SyncRunTest, AFailureWritesNothingAndLeavesOurBundle) {
    ASSERT_EQ(b->Sync(), SyncStatus::kDone);
    a->Edit(random, 3);
    ASSERT_EQ(a->Sync(), SyncStatus::kDone);
    Copy(*a, *b);
    const merge::SafeImage before = b->Image();
    // Snapshot of B's whole folder view, to check that failures leave it untouched.
    const auto ownBefore = b->folder.files;

    // The folder cannot be listed.
    b->folder.failList = true;
    safesync::SyncReport report;
    EXPECT_EQ(b->Sync(), SyncStatus::kFolderFailed);
    b->folder.failList = false;
    EXPECT_TRUE(merge::SameContent(b->Image(), before));

    // The safe refuses a write in the merge's batch.
    b->fs.Arm(arktest::Fault::kErrorFromThenOn, b->fs.mutations() + 1);
    EXPECT_EQ(b->Sync(), SyncStatus::kSafeFailed);
    EXPECT_FALSE(b->Unlocked()) << "the safe was closed to forget the batch";
    // The fault is cleared before unlocking, or the reopen would fail too.
    b->fs.Arm(arktest::Fault::kNone, 0);
    ASSERT_TRUE(b->Unlock());
    EXPECT_TRUE(merge::SameContent(b->Image(), before));
    EXPECT_EQ(b->folder.files, ownBefore);

    // Our bundle cannot be written: the merge stands, our old bundle stays,
    // and it is still ours at the next run.
    const Identity replica = b->Safe().Replica();
    const uint64_t number = b->Safe().ReplicaState()->lastBundle;
    b->folder.failWrite = true;
    EXPECT_EQ(b->Sync(), SyncStatus::kFolderFailed);
    b->folder.failWrite = false;
    EXPECT_EQ(b->folder.files, ownBefore);
    // A failed bundle write uses no number, so the next successful write gets number + 1.
    EXPECT_EQ(b->Safe().ReplicaState()->lastBundle, number);
    ASSERT_EQ(b->Sync(), SyncStatus::kDone);
    EXPECT_TRUE(b->Report().written);
    EXPECT_FALSE(b->Report().replicaRenewed);
    EXPECT_EQ(b->Safe().Replica(), replica);
    EXPECT_EQ(b->Report().bundleNumber, number + 1);
}

TEST_F(SyncRunTest, APasswordChangeMakesANewKeyAndARefusedOneKeepsTheOld) {
    ASSERT_EQ(a->Sync(), SyncStatus::kDone);
    const bundles::KeyId before = KeyOf(*a);
    const ReplicaFile state = *a->Safe().ReplicaState();
    // A wrong old password changes nothing: the key and the whole replica state stay as they were.
    EXPECT_FALSE(safesync::ChangePasswordAndSyncKey(a->Safe(), u"wrong", u"new"));
    EXPECT_EQ(KeyOf(*a), before);
    EXPECT_EQ(*a->Safe().ReplicaState(), state);

    ASSERT_TRUE(safesync::ChangePasswordAndSyncKey(a->Safe(), kPassword, u"new"));
    EXPECT_NE(KeyOf(*a), before);
    EXPECT_EQ(a->Safe().ReplicaState()->keyId, KeyOf(*a));
    // A clock above 0 marks the key's change, for comparison with other devices' keys.
    EXPECT_GT(a->Safe().ReplicaState()->keyClock, 0u);
    // Kept across a lock; our last bundle's wrap (another key) is not reused.
    a->Lock();
    ASSERT_TRUE(a->Unlock(u"new"));
    EXPECT_EQ(a->Safe().ReplicaState()->keyId, KeyOf(*a));
    a->Edit(random, 4);
    safesync::SyncReport report;
    // A's last bundle carries a wrap of the old key, so a write without a password has none; with
    // the new password it wraps again.
    EXPECT_EQ(a->Run().Write(nullptr, report), SyncStatus::kNoKeyWrap);
    EXPECT_EQ(a->Run().Write(u"new", report), SyncStatus::kDone);
}

TEST_F(SyncRunTest, ANewKeyUnderTheSamePasswordIsTakenSilentlyAndKeptByBoth) {
    ASSERT_TRUE(safesync::ChangePasswordAndSyncKey(a->Safe(), kPassword, kPassword));
    const bundles::KeyId newKey = KeyOf(*a);
    ASSERT_NE(newKey, KeyOf(*b));
    EXPECT_EQ(a->Safe().ReplicaState()->keyId, newKey);
    EXPECT_GT(a->Safe().ReplicaState()->keyClock, 0u);
    a->Edit(random, 2);
    ASSERT_EQ(a->Sync(), SyncStatus::kDone);
    Copy(*a, *b);
    Asker asker;
    // The new key is wrapped under the password B already has, so B takes it without the asker
    // being called.
    ASSERT_EQ(b->Sync(kPassword, &asker), SyncStatus::kDone);
    EXPECT_EQ(asker.asked, 0);
    EXPECT_TRUE(b->Report().keyAdopted);
    EXPECT_EQ(b->Report().merged, 1u);
    EXPECT_EQ(KeyOf(*b), newKey);
    // B also copies the key's clock, so both devices rank this key the same later.
    EXPECT_EQ(b->Safe().ReplicaState()->keyClock, a->Safe().ReplicaState()->keyClock);
    // Kept across a lock; A reads B's bundle, sealed with it.
    b->Lock();
    ASSERT_TRUE(b->Unlock());
    EXPECT_EQ(KeyOf(*b), newKey);
    Copy(*b, *a);
    ASSERT_EQ(a->Sync(), SyncStatus::kDone);
    EXPECT_EQ(a->Report().merged, 1u);
    EXPECT_FALSE(a->Report().keyAdopted);
    ExpectSame(*a, *b, "after the exchange");
}

TEST_F(SyncRunTest, ANewPasswordIsAskedForOnceAndUsedHereOnlyWhenTheUserSaysSo) {
    for (const bool use : {false, true}) {
        SCOPED_TRACE(use ? "use it here too" : "keep ours");
        // Calling SetUp again replaces both devices, so each pass starts from fresh safes.
        SetUp();
        ASSERT_TRUE(safesync::ChangePasswordAndSyncKey(a->Safe(), kPassword, u"new"));
        ASSERT_EQ(a->Sync(u"new"), SyncStatus::kDone);
        // Its bundle twice: the plain name and a conflict copy.
        Copy(*a, *b);
        // Same bytes under a conflict-copy name built from A's replica hex; both must be handled
        // as one bundle.
        Copy(*a, *b, NameOf(*a), a->Safe().Replica().Hex() + ".sync-conflict-1.zbundle");

        Asker wrong;
        wrong.give = u"guess";
        // A wrong guess is asked for once; the bundle stays locked and no key is taken.
        ASSERT_EQ(b->Sync(kPassword, &wrong), SyncStatus::kDone);
        EXPECT_EQ(wrong.asked, 1);
        EXPECT_EQ(wrong.useAsked, 0);
        EXPECT_EQ(b->Report().locked, 1u) << "the same bytes twice are one bundle";
        EXPECT_FALSE(b->Report().keyAdopted);

        Asker asker;
        asker.give = u"new";
        asker.use = use;
        ASSERT_EQ(b->Sync(kPassword, &asker), SyncStatus::kDone);
        EXPECT_EQ(asker.asked, 1) << "asked once for both bundles";
        EXPECT_EQ(asker.askedDevice, u"desk");
        // The asker gets A's key clock shifted right by 16 bits; for example, a clock of 0x30000
        // is passed as 3.
        EXPECT_EQ(asker.askedAt, a->Safe().ReplicaState()->keyClock >> 16);
        EXPECT_EQ(asker.useAsked, 1);
        EXPECT_TRUE(b->Report().keyAdopted);
        EXPECT_EQ(b->Report().passwordChanged, use);
        EXPECT_EQ(KeyOf(*b), KeyOf(*a));
        ExpectSame(*a, *b, "B took A's content");

        // A third device of the old password takes the key from B's bundle:
        // silently when B kept the old password.
        std::mt19937 unused(1);
        // C starts from the original shared files, so it has the old key and the old password.
        Device c(u"\\SafeC", synctest::CopiedSafe(common, u"\\SafeA", u"\\SafeC", false), u"third");
        ASSERT_TRUE(c.Unlock());
        Copy(*b, c);
        Asker third;
        third.give = u"new";
        ASSERT_EQ(c.Sync(kPassword, &third), SyncStatus::kDone);
        // C is asked only when B switched to the new password, since B's bundle then carries the
        // key under it.
        EXPECT_EQ(third.asked, use ? 1 : 0);
        EXPECT_EQ(c.Report().merged, 1u);

        b->Lock();
        // After a relock, B's old password opens the safe only when B kept it.
        EXPECT_EQ(b->Unlock(kPassword), !use);
        if (use) {
            EXPECT_TRUE(b->Unlock(u"new"));
        }
    }
}

TEST_F(SyncRunTest, TheNewerOfTwoKeysWinsOnBothSides) {
    ASSERT_TRUE(safesync::ChangePasswordAndSyncKey(a->Safe(), kPassword, kPassword));
    ASSERT_TRUE(safesync::ChangePasswordAndSyncKey(b->Safe(), kPassword, kPassword));
    // These references are read only before the syncs below, which may change the replica states.
    const ReplicaFile& sa = *a->Safe().ReplicaState();
    const ReplicaFile& sb = *b->Safe().ReplicaState();
    // The higher key clock wins; on equal clocks, the smaller key id wins.
    const bool aNewer =
        sa.keyClock != sb.keyClock ? sa.keyClock > sb.keyClock : sa.keyId < sb.keyId;
    const bundles::KeyId winner = aNewer ? sa.keyId : sb.keyId;
    ASSERT_EQ(a->Sync(), SyncStatus::kDone);
    Copy(*a, *b);
    ASSERT_EQ(b->Sync(), SyncStatus::kDone);
    EXPECT_EQ(b->Report().keyAdopted, aNewer);
    Copy(*b, *a);
    ASSERT_EQ(a->Sync(), SyncStatus::kDone);
    EXPECT_EQ(a->Report().keyAdopted, !aNewer);
    EXPECT_EQ(a->Report().merged, 1u);
    EXPECT_EQ(KeyOf(*a), winner);
    EXPECT_EQ(KeyOf(*b), winner);
    ExpectSame(*a, *b, "after the exchange");
}

TEST_F(SyncRunTest, ACopiedDeviceFolderIsFoundOutAndTakesANewReplica) {
    struct Case {
        const char* what;
        bool asConflictCopy;
    };
    for (const Case c : {Case{"over our own name", false}, Case{"as a conflict copy", true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(a->Sync(), SyncStatus::kDone);
        // A is locked so its safe and replica file are on disk when they are copied.
        a->Lock();
        // The second device starts as a copy of A's device folder.
        Device copy(u"\\SafeD", synctest::CopiedSafe(a->fs.Current(), u"\\SafeA", u"\\SafeD", true),
                    u"copy");
        // The copy also takes A's folder view, as a copied device folder would.
        copy.folder = a->folder;
        ASSERT_TRUE(a->Unlock());
        ASSERT_TRUE(copy.Unlock());
        ASSERT_EQ(copy.Safe().Replica(), a->Safe().Replica());
        const Identity shared = a->Safe().Replica();
        a->Edit(random, 3);
        copy.Edit(random, 3);
        ASSERT_EQ(a->Sync(), SyncStatus::kDone);
        ASSERT_EQ(copy.Sync(), SyncStatus::kDone);
        const std::string sharedName = safesync::BundleName(shared);
        // A conflict-copy name that begins with the shared replica's hex.
        const std::string conflict =
            shared.Hex() + ".sync-conflict-20261213-101500-ABCDEFG.zbundle";
        Copy(copy, *a, sharedName, c.asConflictCopy ? conflict : sharedName);

        // A finds a bundle under its own replica that it did not write, so it renews its replica
        // and merges that bundle.
        ASSERT_EQ(a->Sync(), SyncStatus::kDone);
        EXPECT_TRUE(a->Report().replicaRenewed);
        EXPECT_EQ(a->Report().merged, 1u);
        EXPECT_NE(a->Safe().Replica(), shared);
        EXPECT_TRUE(a->folder.files.count(NameOf(*a))) << "ours under the new name";
        EXPECT_FALSE(a->folder.files.count(conflict)) << "the merged conflict copy is removed";
        // The renewed replica is also in A's replica file, so it holds after a lock.
        EXPECT_EQ(ReadReplicaFile(ReplicaFilePath(a->path))->replica, a->Safe().Replica());

        Copy(*a, copy);
        ASSERT_EQ(copy.Sync(), SyncStatus::kDone);
        // The copy sees A's bundle under a new replica and keeps the shared one, so only one of
        // the two devices renews.
        EXPECT_FALSE(copy.Report().replicaRenewed) << "one of the two renews";
        ExpectSame(*a, copy, "both devices' edits on both");
        EXPECT_EQ(copy.Safe().Replica(), shared);
        copy.Lock();
    }
}

TEST_F(SyncRunTest, ASafeUnlockedWithoutItsReplicaFileIsNotSynced) {
    a->Lock();
    ASSERT_TRUE(a->Unlock(kPassword, false));
    // Without its replica file the run has no replica, so it refuses and writes nothing.
    EXPECT_EQ(a->Sync(), SyncStatus::kNoReplica);
    EXPECT_TRUE(a->folder.files.empty());
}

}  // namespace
