/*
 * Provides the sync tests' devices: safes on in-memory file systems, opened through SafeDatabase
 * at a cheap key cost, with replica files in a temporary device folder. NewSafe creates a safe,
 * sets its password, reopens it to write a shared starting image and returns its disk; CopiedSafe
 * moves that disk's file names under another device path. A Device must be unlocked before Image,
 * Edit, Sync, Safe or Run is used, since these dereference safe_ and run_. Sync locks the device
 * itself when the run reports a failure inside the safe. Every image is written through Write,
 * which applies it against the current image in one batch.
 */
#include "SyncDevice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "MergeScenario.h"
#include "TestDb.h"
#include "arkstore/records/ArkDatabase.h"
#include "model/FolderList.h"
#include "model/merge/ApplyImage.h"
#include "platform/system/DevicePaths.h"

namespace synctest {

namespace fs = std::filesystem;

DeviceFolder::DeviceFolder() {
    // In memory where the system offers it: every sync flushes the replica
    // file, and a disk's flushes would be most of the tests' time.
    std::string pattern =
        fs::is_directory("/dev/shm") ? "/dev/shm/zafora-sync-XXXXXX" : "/tmp/zafora-sync-XXXXXX";
    // mkdtemp fills in the X's in place; path_ is set only when it succeeds.
    if (mkdtemp(pattern.data()))
        path_ = pattern;
    // Registered with the platform layer, so the devices' replica files resolve under this folder.
    platform::SetDeviceFolder(path_);
}

DeviceFolder::~DeviceFolder() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

namespace {

// The factory captures the MemFs by reference, so that MemFs must outlive the SafeDatabase. Every
// database it makes gets the cheap key cost, which keeps unlocks fast.
std::unique_ptr<SafeDatabase> SafeOver(arktest::MemFs& memory) {
    return std::make_unique<SafeDatabase>([&memory]() -> MArkDatabase* {
        auto* db = new ark::ArkDatabase(&memory);
        db->SetKeyCost(arktest::kCheapPasses, arktest::kCheapMemoryKiB);
        return db;
    });
}

// A failed load is recorded with EXPECT, not ASSERT, so the test goes on with whatever the image
// holds.
merge::SafeImage Load(SafeDatabase& safe) {
    merge::SafeImage image;
    EXPECT_EQ(merge::LoadImage(safe, image), merge::LoadResult::kLoaded);
    return image;
}

// ApplyImage gets the safe's current image as its base, so the target is applied relative to what
// is stored now.
bool Write(SafeDatabase& safe, const merge::SafeImage& image) {
    const merge::SafeImage before = Load(safe);
    safe.BeginBatch();
    if (!merge::ApplyImage(safe, before, image))
        return false;
    return safe.EndBatch();
}

}  // namespace

Device::Device(std::u16string path_, const arktest::Disk& disk, std::u16string name_)
    : fs(disk), path(std::move(path_)), name(std::move(name_)) {}

// Each unlock builds a fresh SafeDatabase. If opening, checking the password or loading folders
// fails, the safe is dropped, so Unlocked() reports false and no run exists. On success the run
// uses this device's own folder view, its name and the cheap wrap cost.
bool Device::Unlock(const char16_t* password, bool replicaFile) {
    safe_ = SafeOver(fs);
    safe_->SetReplicaFileAtUnlock(replicaFile);
    FolderList folders;
    if (!safe_->Open(path.c_str()) || !safe_->CheckPassword(password) ||
        !safe_->LoadFolders(folders)) {
        safe_.reset();
        return false;
    }
    run_ = std::make_unique<safesync::SyncRun>(*safe_, folder);
    run_->SetDeviceName(name);
    run_->SetWrapCost(arktest::kCheapPasses, arktest::kCheapMemoryKiB);
    return true;
}

void Device::Lock() {
    // The run, built over *safe_, is reset first, so it never outlives the safe.
    run_.reset();
    safe_.reset();
}

merge::SafeImage Device::Image() {
    return Load(*safe_);
}

void Device::Edit(std::mt19937& random, int n) {
    const Identity& replica = safe_->Replica();
    // The first four replica bytes are read little-endian into the editor's tag. For example,
    // bytes 01 02 03 04 give 0x04030201, so edits from devices with different replicas carry
    // different tags.
    const uint32_t tag = static_cast<uint32_t>(replica.bytes[0]) |
                         static_cast<uint32_t>(replica.bytes[1]) << 8 |
                         static_cast<uint32_t>(replica.bytes[2]) << 16 |
                         static_cast<uint32_t>(replica.bytes[3]) << 24;
    mergetest::Replica editor(Image(), tag, random);
    editor.RandomEdits(n);
    EXPECT_TRUE(Write(*safe_, editor.Image()));
}

safesync::SyncStatus Device::Sync(const char16_t* password, safesync::SyncAsker* asker) {
    // Every sync fills the same report_, which Report() returns.
    const safesync::SyncStatus status = run_->Sync(password, asker, report_);
    // A run that failed inside the safe closed it.
    if (status == safesync::SyncStatus::kSafeFailed)
        Lock();
    return status;
}

// The first SafeDatabase is destroyed before the reopen, so the creation and password are on the
// memory disk before the unlocked write.
arktest::Disk NewSafe(const std::u16string& path, std::mt19937& random, int cards) {
    arktest::MemFs memory;
    {
        auto safe = SafeOver(memory);
        EXPECT_TRUE(safe->Create(path.c_str()));
        EXPECT_TRUE(safe->SetPassword(kPassword));
    }
    auto safe = SafeOver(memory);
    FolderList folders;
    EXPECT_TRUE(safe->Open(path.c_str()) && safe->CheckPassword(kPassword) &&
                safe->LoadFolders(folders));
    merge::SafeImage common = mergetest::CommonSafe(random, cards);
    // The new safe's own meta is kept, so writing the shared image changes content but not this
    // safe's bookkeeping.
    common.meta = Load(*safe).meta;
    EXPECT_TRUE(Write(*safe, common));
    // The safe is closed before the disk is taken, so everything it wrote is in the returned
    // state.
    safe.reset();
    return memory.Current();
}

arktest::Disk CopiedSafe(const arktest::Disk& disk, const std::u16string& from,
                         const std::u16string& to, bool copyReplica) {
    // Disk entries are keyed by host paths, so both device paths are converted before the prefix
    // is swapped.
    const std::u16string hostFrom = platform::FromUtf8(platform::DeviceToHostPath(from));
    const std::u16string hostTo = platform::FromUtf8(platform::DeviceToHostPath(to));
    arktest::Disk copy;
    for (const auto& [file, bytes] : disk) {
        // Every file must lie under the source prefix. Only the prefix is replaced, so the host
        // form of \SafeA plus a suffix becomes the host form of \SafeB plus the same suffix.
        EXPECT_EQ(file.rfind(hostFrom, 0), 0u);
        copy[hostTo + file.substr(hostFrom.size())] = bytes;
    }
    // The replica file is on the real device folder rather than in the MemFs, so it is copied with
    // std::filesystem, over any file already there.
    if (copyReplica)
        fs::copy_file(platform::DeviceToHostPath(from + u".rep"),
                      platform::DeviceToHostPath(to + u".rep"),
                      fs::copy_options::overwrite_existing);
    return copy;
}

}  // namespace synctest
