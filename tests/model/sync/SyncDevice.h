// Devices for the sync tests: each a copy of one safe on an in-memory disk
// (the real engine at the cheapest stretch), its replica file beside it in
// the test's device folder, and its own view of the sync folder.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "MemFs.h"
#include "model/SafeDatabase.h"
#include "model/merge/SafeImage.h"
#include "model/sync/BundleFolder.h"
#include "model/sync/SyncRun.h"

namespace synctest {

inline constexpr const char16_t* kPassword = u"pw";

// Makes a temporary device folder for the replica files, removed at the end.
class DeviceFolder {
public:
    DeviceFolder();
    ~DeviceFolder();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

class Device {
public:
    // The safe at device path `path` (e.g. u"\\Safe1"), its files from disk.
    Device(std::u16string path, const arktest::Disk& disk, std::u16string name);

    // Unlocks as the program does (the replica file taken unless
    // replicaFile is false); false when it fails.
    bool Unlock(const char16_t* password = kPassword, bool replicaFile = true);
    // Ends the safe and the sync run (the replica file written as at a close).
    void Lock();
    bool Unlocked() const { return safe_ != nullptr; }

    SafeDatabase& Safe() { return *safe_; }
    safesync::SyncRun& Run() { return *run_; }
    merge::SafeImage Image();
    // n random edits (cards, fields, moves, deletes, folders), written in one batch.
    void Edit(std::mt19937& random, int n);
    // Merge then write, as zafora-cli sync does; password: ours or null.
    safesync::SyncStatus Sync(const char16_t* password = kPassword,
                              safesync::SyncAsker* asker = nullptr);
    safesync::SyncReport& Report() { return report_; }

    arktest::MemFs fs;
    safesync::MemoryBundleFolder folder;
    const std::u16string path;
    const std::u16string name;

private:
    std::unique_ptr<SafeDatabase> safe_;
    std::unique_ptr<safesync::SyncRun> run_;
    safesync::SyncReport report_;
};

// A new safe at path holding the common safe of the seed (cards == 0: one
// folder, no card); its disk.
arktest::Disk NewSafe(const std::u16string& path, std::mt19937& random, int cards);
// The disk of the safe at `from` as it would be at `to` (a copied device
// folder); copyReplica also copies its replica file.
arktest::Disk CopiedSafe(const arktest::Disk& disk, const std::u16string& from,
                         const std::u16string& to, bool copyReplica);

}  // namespace synctest
