// Block chains in the data file: a block is a 4-byte next offset
// (-1 at the end of the chain) and payloadSize data bytes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>

#include "arkstore/records/ArkDatabase.h"

namespace ark {

int32_t ArkDatabase::DataSize(int32_t* size) {
    if (dataFile_ == nullptr)
        return kArkNotOpen;
    return dataFile_->GetSize(size);
}

// A damaged index or chain may point anywhere: only whole blocks inside the
// data file are ever followed.
bool ArkDatabase::BlockInFile(int32_t offset, int32_t dataSize) const {
    return offset >= 0 && int64_t{offset} + 4 + header_.payloadSize <= dataSize;
}

// The buffers that hold clear blocks: guarded memory, allocated once for the
// database's block size.
bool ArkDatabase::BlockBuffers() {
    const size_t blockSize = 4 + static_cast<size_t>(header_.payloadSize);
    if (blockBuffer_.size() != blockSize &&
        !(blockBuffer_.Allocate(blockSize) && chainBuffer_.Allocate(blockSize))) {
        blockBuffer_.Reset();
        return false;
    }
    return true;
}

int32_t ArkDatabase::ReadBlock(int32_t offset, uint8_t* payload, int32_t* next) {
    const int32_t payloadSize = header_.payloadSize;
    if (!BlockBuffers())
        return kArkNoMemory;
    uint8_t* block = blockBuffer_.data();
    int32_t r = dataFile_->Read(offset, block, 4 + payloadSize);
    if (r == 0) {
        std::memcpy(next, block, 4);
        std::memcpy(payload, block + 4, static_cast<size_t>(payloadSize));
    }
    blockBuffer_.Wipe();
    return r;
}

// The next offset and the payload go out in one write (the Part writes them
// one after the other; the bytes on disk are the same).
int32_t ArkDatabase::WriteBlock(int32_t offset, const uint8_t* payload, int32_t* next) {
    const int32_t payloadSize = header_.payloadSize;
    int32_t size = 0;
    if (int32_t r = DataSize(&size))
        return r;
    if (!BlockBuffers())
        return kArkNoMemory;
    int32_t existing = -1;
    if (int64_t{offset} + payloadSize + 4 <= size) {
        if (int32_t r = dataFile_->Read(offset, &existing, 4))
            return r;
    }
    uint8_t* block = blockBuffer_.data();
    std::memcpy(block, &existing, 4);
    std::memcpy(block + 4, payload, static_cast<size_t>(payloadSize));
    const int32_t r = dataFile_->Write(offset, block, 4 + payloadSize);
    blockBuffer_.Wipe();
    if (r != 0)
        return r;
    *next = existing;
    return 0;
}

bool ArkDatabase::FreeOnDisk(int32_t index) const {
    return durableValid_ && index < static_cast<int32_t>(durable_.size()) &&
           durable_[index].IsDeleted() && durable_[index].firstBlock == entries_[index].firstBlock;
}

// How many whole blocks inside the file the chain from first has, counted
// up to wanted.
int32_t ArkDatabase::ChainBlocks(int32_t first, int32_t wanted, int32_t size) {
    chain_.clear();
    for (int32_t block = first; static_cast<int32_t>(chain_.size()) < wanted &&
                                BlockInFile(block, size) &&
                                std::find(chain_.begin(), chain_.end(), block) == chain_.end();) {
        chain_.push_back(block);
        if (dataFile_->Read(block, &block, 4) != 0)
            break;
    }
    return static_cast<int32_t>(chain_.size());
}

// For a record of length bytes: takes the whole chain of the first deleted
// entry (holders included) whose chain is free on disk too and long enough;
// otherwise, with appendOnly, or inside a batch, appends a block.
//
// A reused chain is never lengthened: the pages of one save reach the disk
// in no particular order, and a reused block linked to an appended one whose
// page was lost would leave a free chain on disk pointing past the end of
// the file, into whatever block is appended there next.
int32_t ArkDatabase::AllocateBlock(int32_t exclude, bool appendOnly, int32_t length,
                                   int32_t* block) {
    int32_t size = 0;
    if (int32_t r = DataSize(&size))
        return r;
    const int32_t wanted = BlocksFor(length);
    // A batch only appends: undoing it then only cuts the file back.
    appendOnly = appendOnly || batch_ != 0;
    for (int32_t i = 0; !appendOnly && i < EntryCount(); ++i) {
        IndexEntry& e = entries_[i];
        if (i == exclude || !e.IsDeleted() || e.firstBlock < 0 || !FreeOnDisk(i))
            continue;
        if (!BlockInFile(e.firstBlock, size)) {
            Touch(i);
            e.firstBlock = -1;  // a damaged pointer: forget it rather than follow it
            continue;
        }
        if (ChainBlocks(e.firstBlock, wanted, size) < wanted)
            continue;
        Touch(i);
        *block = e.firstBlock;
        e.firstBlock = -1;
        e.length = 0;
        return 0;
    }
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[header_.payloadSize]());
    if (!scratch)
        return kArkNoMemory;
    // Past every block handed out before: after a failed write the file may
    // end before blocks that an entry in memory still names.
    const int32_t at = std::max(size, appendAt_);
    int32_t next = 0;
    if (int32_t r = WriteBlock(at, scratch.get(), &next))
        return r;
    appendAt_ = at + 4 + header_.payloadSize;
    *block = at;
    return 0;
}

// Format 3: every chain that the save just committed freed (a record
// deleted or rewritten, a holder's surplus) gets zero payloads in the cache,
// and the next save writes those pages with its own, before its data flush.
// The caller has committed: a crash can no longer need the old bytes. The
// next offsets stay, so free chains stay whole for reuse.
void ArkDatabase::ZeroFreedChains() {
    if (!Format3() || dataFile_ == nullptr)
        return;
    int32_t size = 0;
    if (DataSize(&size) != 0)
        return;
    // durable_ still holds the entries of the last save that completed.
    const int32_t saved = static_cast<int32_t>(durable_.size());
    std::vector<uint8_t> zeros(static_cast<size_t>(header_.payloadSize), 0);
    for (int32_t i = 0; i < EntryCount(); ++i) {
        const IndexEntry& e = entries_[i];
        if (!e.IsDeleted() || e.firstBlock < 0)
            continue;
        if (i < saved && durable_[i].IsDeleted() && durable_[i].firstBlock == e.firstBlock)
            continue;  // free before this save: zeroed then
        chain_.clear();
        for (int32_t block = e.firstBlock;
             BlockInFile(block, size) &&
             std::find(chain_.begin(), chain_.end(), block) == chain_.end();) {
            chain_.push_back(block);
            int32_t next = -1;
            if (dataFile_->Read(block, &next, 4) != 0 ||
                dataFile_->Write(block + 4, zeros.data(), header_.payloadSize) != 0) {
                break;
            }
            zeroPending_ = true;
            block = next;
        }
    }
}

int32_t ArkDatabase::HoldFreeChain(int32_t firstBlock, int32_t* holder) {
    int32_t index = 0;
    if (int32_t r = AllocateEntry(false, &index))
        return r;
    entries_[index].firstBlock = firstBlock;
    entries_[index].flags = kEntryDeleted;
    if (holder != nullptr)
        *holder = index;
    return 0;
}

// Writes data over the chain that starts at first (WriteRecord steps
// 3 and 4): follows the chain's own next offsets, appends blocks when it is
// too short and hands the surplus of a longer chain to a holder. exclude is
// the entry whose chain this is (AllocateBlock must not take it).
//
// A chain is lengthened only with appended blocks, never with a second free
// chain: linking one free chain's end to another's start would, after a crash
// before the index is saved, leave two free entries sharing blocks, and the
// two records that later reuse them would overwrite each other.
int32_t ArkDatabase::WriteChain(int32_t first, int32_t exclude, const uint8_t* data,
                                int32_t length) {
    const int32_t payloadSize = header_.payloadSize;
    if (!BlockBuffers())
        return kArkNoMemory;
    uint8_t* scratch = chainBuffer_.data();
    std::unordered_set<int32_t> visited;
    const secure::WipeOnExit wipe(chainBuffer_);
    int32_t block = first;
    int32_t written = 0;
    int32_t next = -1;
    for (;;) {
        const int32_t n = std::min(length - written, payloadSize);
        if (n > 0)
            std::memcpy(scratch, data + written, static_cast<size_t>(n));
        if (int32_t r = WriteBlock(block, scratch, &next))
            return r;
        visited.insert(block);
        written += n;
        if (written >= length)
            break;
        int32_t size = 0;
        if (int32_t r = DataSize(&size))
            return r;
        if (BlockInFile(next, size) && visited.count(next) == 0) {
            block = next;
            continue;
        }
        int32_t added = 0;
        if (int32_t r = AllocateBlock(exclude, true, 0, &added))
            return r;
        if (int32_t r = dataFile_->Write(block, &added, 4))
            return r;
        block = added;
    }
    if (next != -1) {
        const int32_t end = -1;
        int32_t size = 0;
        if (dataFile_->Write(block, &end, 4) == 0 && DataSize(&size) == 0 &&
            BlockInFile(next, size) && visited.count(next) == 0) {
            return HoldFreeChain(next);
        }
    }
    return 0;
}

}  // namespace ark
