// An in-memory file system behind the engine's StoreFile seam, for tests.
//
// Every file keeps its current bytes, its durable bytes (as of its last
// Flush) and the writes and truncates made since. The folder keeps its names
// as they are now and as of its last FlushFolder, with the renames and
// removals made since, each of which a power loss may keep or drop (creating
// a name is durable at once in this model).
// Fault injection counts the mutating operations (Write, Truncate, Flush,
// Rename, Remove, FlushFolder), 1-based:
//   Fault::kCrash            the k-th one never happens, nor does any later
//                            one (the process died there); DiskAfterCrash()
//                            then gives what a restart would find.
//   Fault::kErrorOnce        the k-th one fails with -2, later ones work.
//   Fault::kErrorFromThenOn  the k-th and every later one fail with -2.
// Reads never fail. A second writer of a file is refused with -19.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "arkstore/files/StoreFile.h"

namespace arktest {

using Bytes = std::vector<uint8_t>;
using Disk = std::map<std::u16string, Bytes>;

enum class Fault { kNone, kCrash, kErrorOnce, kErrorFromThenOn };

// What survives a crash of the files' unflushed changes.
enum class Loss {
    kProcessCrash,   // everything written survives (the kernel had it)
    kDropUnflushed,  // power loss: only what was flushed survives
    kRandomSubset,   // power loss: each unflushed change, and each 1 KiB page of a
                     // write, survives or not, at random
};

struct PendingOp {
    bool truncate = false;
    int32_t offset = 0;  // write offset, or the truncate size
    Bytes bytes;
};

struct MemFileData {
    Bytes current;
    Bytes durable;
    std::vector<PendingOp> pending;
    bool openForWriting = false;
    int readers = 0;
};

class MemFs final : public ark::StoreFileFactory {
public:
    MemFs() = default;
    explicit MemFs(const Disk& disk);

    ark::StoreFile* NewFile(ark::FileRole role) override;
    int32_t Exists(const char16_t* path) override;
    int32_t Rename(const char16_t* from, const char16_t* to) override;
    int32_t Remove(const char16_t* path) override;
    int32_t FlushFolder(const char16_t* path) override;

    void Arm(Fault fault, int64_t at);
    int64_t mutations() const { return mutations_; }
    bool faultHit() const { return hit_; }

    // The files as a restart after the crash (or now, without one) finds them.
    Disk DiskAfterCrash(Loss loss, uint32_t seed = 0) const;
    // The files' current bytes.
    Disk Current() const;

    bool Has(const std::u16string& path) const { return files_.count(path) != 0; }
    Bytes& Contents(const std::u16string& path);
    // Takes the file away at once, as another program would (no fault count).
    void Delete(const std::u16string& path);

    // Used by the file objects.
    MemFileData* Find(const std::u16string& path);
    MemFileData* CreateFile(const std::u16string& path);
    // 0 to go on, -2 to fail; counts one mutation.
    int32_t Mutation();
    bool Frozen() const { return frozen_; }

private:
    using Names = std::map<std::u16string, std::shared_ptr<MemFileData>>;
    struct FolderOp {
        std::u16string from, to;  // to empty: a removal
    };
    static void ApplyFolderOp(Names& names, const FolderOp& op);

    Names files_;
    Names durableNames_;
    std::vector<FolderOp> folderOps_;  // since the last FlushFolder
    Names crashFiles_, crashDurableNames_;
    std::vector<FolderOp> crashFolderOps_;
    Fault fault_ = Fault::kNone;
    int64_t at_ = 0;
    int64_t mutations_ = 0;
    bool hit_ = false;
    bool frozen_ = false;
};

}  // namespace arktest
