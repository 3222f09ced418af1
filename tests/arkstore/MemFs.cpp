/*
 * Implements the MemFs test file system. MemFile objects from NewFile attach by path to
 * MemFileData entries shared through files_. Each write or truncate changes the current bytes at
 * once and is logged as pending until Flush copies current to durable. Renames and removals change
 * files_ through ApplyFolderOp and are logged in folderOps_ until FlushFolder copies files_ into
 * durableNames_. Every mutating call first passes through Mutation, which counts it and may fail
 * it or freeze the whole system; DiskAfterCrash then builds a disk from the durable state, adding
 * logged changes by seeded coin flips for a random-subset loss.
 */
#include "MemFs.h"

#include <algorithm>
#include <cstring>

#include "arkstore/Arkstore.h"

namespace arktest {
namespace {

// A write cut at every 1024-byte boundary of the file (a truncate whole).
std::vector<PendingOp> SplitAtPages(const PendingOp& op) {
    // Example: a 100-byte write at offset 1000 becomes a 24-byte piece at 1000 (it stops at 1024)
    // and a 76-byte piece at 1024.
    constexpr int32_t kPage = 1024;
    if (op.truncate || op.bytes.empty())
        return {op};
    std::vector<PendingOp> pieces;
    const int32_t end = op.offset + static_cast<int32_t>(op.bytes.size());
    for (int32_t at = op.offset; at < end;) {
        const int32_t stop = std::min(end, (at / kPage + 1) * kPage);
        PendingOp piece;
        piece.offset = at;
        piece.bytes.assign(op.bytes.begin() + (at - op.offset),
                           op.bytes.begin() + (stop - op.offset));
        pieces.push_back(std::move(piece));
        at = stop;
    }
    return pieces;
}

// A truncate sets the size to its offset, so it can also grow the file with zeros. A write past
// the end first zero-fills the gap.
void Apply(Bytes& bytes, const PendingOp& op) {
    if (op.truncate) {
        bytes.resize(static_cast<size_t>(op.offset));
        return;
    }
    const size_t end = static_cast<size_t>(op.offset) + op.bytes.size();
    if (bytes.size() < end)
        bytes.resize(end);
    std::copy(op.bytes.begin(), op.bytes.end(), bytes.begin() + op.offset);
}

class MemFile final : public ark::StoreFile {
public:
    explicit MemFile(MemFs* fs) : fs_(fs) {}
    ~MemFile() override { Close(); }

    // Create is not counted as a mutation. It empties an existing MemFileData in place, so other
    // names sharing that object see the empty file too. A frozen system refuses new files.
    int32_t Create(const char16_t* path) override {
        if (data_ != nullptr)
            return kArkAlreadyOpen;
        MemFileData* d = fs_->Find(path);
        if (d != nullptr && (d->openForWriting || d->readers > 0))
            return kArkOpenFailed;
        if (fs_->Frozen())
            return kArkIoError;
        d = fs_->CreateFile(path);
        d->openForWriting = true;
        data_ = d;
        return 0;
    }
    // There is a single writer and no readers alongside it: Open refuses a file that has a writer
    // or any reader.
    int32_t Open(const char16_t* path) override {
        if (data_ != nullptr)
            return kArkAlreadyOpen;
        MemFileData* d = fs_->Find(path);
        if (d == nullptr)
            return kArkPathNotFound;
        if (d->openForWriting || d->readers > 0)
            return kArkOpenFailed;
        d->openForWriting = true;
        data_ = d;
        return 0;
    }
    // Any number of readers may share a file, but not while it has a writer.
    int32_t OpenReadOnly(const char16_t* path) override {
        if (data_ != nullptr)
            return kArkAlreadyOpen;
        MemFileData* d = fs_->Find(path);
        if (d == nullptr)
            return kArkPathNotFound;
        if (d->openForWriting)
            return kArkOpenFailed;
        ++d->readers;
        data_ = d;
        reading_ = true;
        return 0;
    }
    // Close undoes only what this object claimed, a reader count or the write flag, and is a no-op
    // when nothing is open.
    void Close() override {
        if (data_ != nullptr) {
            if (reading_)
                --data_->readers;
            else
                data_->openForWriting = false;
        }
        data_ = nullptr;
        reading_ = false;
    }
    // Read never calls Mutation, so faults never hit it. The buffer is zeroed first, so bytes past
    // the end, or a whole read past the end, come back as zeros and the read succeeds.
    int32_t Read(int32_t offset, void* buffer, int32_t length) override {
        if (data_ == nullptr)
            return kArkNotOpen;
        if (offset < 0)
            return kArkSeekError;
        if (length < 0)
            return kArkIoError;
        auto* out = static_cast<uint8_t*>(buffer);
        std::memset(out, 0, static_cast<size_t>(length));
        const Bytes& b = data_->current;
        if (static_cast<size_t>(offset) < b.size()) {
            size_t n = std::min(static_cast<size_t>(length), b.size() - offset);
            std::memcpy(out, b.data() + offset, n);
        }
        return 0;
    }
    // The pointer points into the live current bytes, so a later write that resizes the vector can
    // invalidate it.
    const uint8_t* MapStored(int32_t* size) override {
        *size = data_ == nullptr ? 0 : static_cast<int32_t>(data_->current.size());
        return *size > 0 ? data_->current.data() : nullptr;
    }
    // Argument checks come before Mutation, so a refused call does not count toward an armed
    // fault. When Mutation says to go on, the write changes the current bytes at once and stays
    // pending until Flush.
    int32_t Write(int32_t offset, const void* data, int32_t length) override {
        if (data_ == nullptr)
            return kArkNotOpen;
        if (reading_)
            return kArkIoError;
        if (offset < 0)
            return kArkSeekError;
        if (length < 0)
            return kArkIoError;
        if (int32_t r = fs_->Mutation())
            return r;
        PendingOp op;
        op.offset = offset;
        op.bytes.assign(static_cast<const uint8_t*>(data),
                        static_cast<const uint8_t*>(data) + length);
        Apply(data_->current, op);
        data_->pending.push_back(std::move(op));
        return 0;
    }
    int32_t GetSize(int32_t* size) override {
        if (data_ == nullptr)
            return kArkNotOpen;
        *size = static_cast<int32_t>(data_->current.size());
        return 0;
    }
    // Flush counts as a mutation, so a crash armed on it leaves the durable bytes as of the
    // previous flush.
    int32_t Flush() override {
        if (data_ == nullptr)
            return kArkNotOpen;
        if (int32_t r = fs_->Mutation())
            return r;
        data_->durable = data_->current;
        data_->pending.clear();
        return 0;
    }
    int32_t Truncate(int32_t size) override {
        if (data_ == nullptr)
            return kArkNotOpen;
        if (reading_)
            return kArkIoError;
        if (size < 0)
            return kArkTruncateSeek;
        if (int32_t r = fs_->Mutation())
            return r;
        PendingOp op;
        op.truncate = true;
        op.offset = size;
        Apply(data_->current, op);
        data_->pending.push_back(std::move(op));
        return 0;
    }

private:
    MemFs* fs_;
    MemFileData* data_ = nullptr;
    bool reading_ = false;
};

}  // namespace

// Files loaded from a disk start fully durable: current equals durable, nothing is pending, and
// durableNames_ shares the same objects as files_.
MemFs::MemFs(const Disk& disk) {
    for (const auto& [path, bytes] : disk) {
        auto d = std::make_shared<MemFileData>();
        d->current = bytes;
        d->durable = bytes;
        files_[path] = d;
    }
    durableNames_ = files_;
}

ark::StoreFile* MemFs::NewFile(ark::FileRole) {
    return new MemFile(this);
}

// A missing path is created empty and made durable at once. Edits through the returned reference
// change only the current bytes.
Bytes& MemFs::Contents(const std::u16string& path) {
    auto& d = files_[path];
    if (!d) {
        d = std::make_shared<MemFileData>();
        durableNames_[path] = d;
    }
    return d->current;
}

void MemFs::Delete(const std::u16string& path) {
    files_.erase(path);
    durableNames_.erase(path);
}

int32_t MemFs::Exists(const char16_t* path) {
    return files_.count(path) != 0 ? 1 : 0;
}

// A rename onto an existing name replaces it. An operation whose source name is absent does
// nothing, which matters when a random loss has dropped an earlier operation.
void MemFs::ApplyFolderOp(Names& names, const FolderOp& op) {
    auto it = names.find(op.from);
    if (it == names.end())
        return;
    auto d = it->second;
    names.erase(it);
    if (!op.to.empty())
        names[op.to] = d;
}

int32_t MemFs::Rename(const char16_t* from, const char16_t* to) {
    auto it = files_.find(from);
    if (it == files_.end())
        return kArkPathNotFound;
    // Only writers block a rename; open readers do not.
    if (it->second->openForWriting)
        return kArkOpenFailed;
    if (auto target = files_.find(to); target != files_.end() && target->second->openForWriting)
        return kArkOpenFailed;
    if (int32_t r = Mutation())
        return r;
    FolderOp op{from, to};
    ApplyFolderOp(files_, op);
    folderOps_.push_back(std::move(op));
    return 0;
}

int32_t MemFs::Remove(const char16_t* path) {
    // Removing an absent name succeeds without counting a mutation.
    if (files_.count(path) == 0)
        return 0;
    if (int32_t r = Mutation())
        return r;
    FolderOp op{path, u""};
    ApplyFolderOp(files_, op);
    folderOps_.push_back(std::move(op));
    return 0;
}

int32_t MemFs::FlushFolder(const char16_t*) {
    if (int32_t r = Mutation())
        return r;
    durableNames_ = files_;
    folderOps_.clear();
    return 0;
}

// Re-arming resets the count and unfreezes the system.
void MemFs::Arm(Fault fault, int64_t at) {
    fault_ = fault;
    at_ = at;
    mutations_ = 0;
    hit_ = false;
    frozen_ = false;
}

MemFileData* MemFs::Find(const std::u16string& path) {
    auto it = files_.find(path);
    return it == files_.end() ? nullptr : it->second.get();
}

MemFileData* MemFs::CreateFile(const std::u16string& path) {
    auto& d = files_[path];
    // Creating (or emptying) a file is durable at once in this model.
    if (!d) {
        d = std::make_shared<MemFileData>();
        durableNames_[path] = d;
    }
    d->current.clear();
    d->durable.clear();
    d->pending.clear();
    return d.get();
}

// Example with Arm(kErrorOnce, 3): calls 1 and 2 go on, call 3 fails, and calls 4 onward go on.
// With kErrorFromThenOn every call from 3 onward fails. With kCrash, call 3 snapshots the state
// before its own change and freezes the system, and later calls fail without being counted.
int32_t MemFs::Mutation() {
    if (frozen_)
        return kArkIoError;
    ++mutations_;
    if (fault_ == Fault::kNone || mutations_ < at_)
        return 0;
    if (fault_ == Fault::kErrorOnce && mutations_ > at_)
        return 0;
    hit_ = true;
    if (fault_ == Fault::kCrash) {
        // Deep copies: the file objects still point into the live state.
        auto copy = [](const Names& names,
                       std::map<MemFileData*, std::shared_ptr<MemFileData>>& made) {
            Names out;
            for (const auto& [path, d] : names) {
                auto& c = made[d.get()];
                if (!c)
                    c = std::make_shared<MemFileData>(*d);
                out[path] = c;
            }
            return out;
        };
        // The shared map copies each MemFileData once, so a file that both name maps point to
        // still shares one copy in the snapshot.
        std::map<MemFileData*, std::shared_ptr<MemFileData>> made;
        crashFiles_ = copy(files_, made);
        crashDurableNames_ = copy(durableNames_, made);
        crashFolderOps_ = folderOps_;
        frozen_ = true;
    }
    return kArkIoError;
}

Disk MemFs::DiskAfterCrash(Loss loss, uint32_t seed) const {
    const Names& current = frozen_ ? crashFiles_ : files_;
    // The generator is seeded, so the same seed gives the same random-subset disk, because the
    // folder operations and pages are walked in a fixed order.
    std::mt19937 random(seed);
    Disk disk;
    // A process crash keeps every current name and byte. kDropUnflushed skips both random loops
    // below and keeps only the durable names and bytes.
    if (loss == Loss::kProcessCrash) {
        for (const auto& [path, d] : current)
            disk[path] = d->current;
        return disk;
    }
    // After a power loss the folder holds its durable names, and (random
    // subset) each rename and removal since, or not: without a folder flush
    // nothing orders them.
    Names names = frozen_ ? crashDurableNames_ : durableNames_;
    if (loss == Loss::kRandomSubset) {
        for (const FolderOp& op : frozen_ ? crashFolderOps_ : folderOps_) {
            if (random() & 1)
                ApplyFolderOp(names, op);
        }
    }
    for (const auto& [path, d] : names) {
        Bytes bytes = d->durable;
        if (loss == Loss::kRandomSubset) {
            for (const PendingOp& op : d->pending) {
                // A write reaches the disk 1 KiB page by page: each aligned
                // page of it survives or not on its own.
                for (const PendingOp& piece : SplitAtPages(op)) {
                    if (random() & 1)
                        Apply(bytes, piece);
                }
            }
        }
        disk[path] = std::move(bytes);
    }
    return disk;
}

// The live state, ignoring any crash snapshot.
Disk MemFs::Current() const {
    Disk disk;
    for (const auto& [path, d] : files_)
        disk[path] = d->current;
    return disk;
}

}  // namespace arktest
