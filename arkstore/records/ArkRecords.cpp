// Record operations. Id 0 marks free-chain holders and is never a
// record id: every operation by id answers -1 (or 0 time) for it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#include "arkstore/crypto/Integrity.h"
#include "arkstore/records/ArkDatabase.h"
#include "arkstore/util/Clock.h"

namespace ark {
namespace {

bool Matches(uint16_t field, uint16_t value, uint16_t mask, int32_t mode) {
    if (mode == 0)
        return (field & mask) == value;
    if (mode == 1)
        return (field & value & mask) != 0;
    return false;
}

}  // namespace

int32_t ArkDatabase::FindRecords(uint32_t parent, uint32_t* ids, int32_t* count, uint16_t value,
                                 uint16_t mask, int32_t mode) {
    auto match = [&](const IndexEntry& e) {
        return e.IsLive() && e.id != 0 && (parent == 0xFFFFFFFFu || e.parent == parent) &&
               Matches(e.kind, value, mask, mode);
    };
    int32_t n = 0;
    for (int32_t i = 0; i < EntryCount(); ++i)
        n += match(entries_[i]) ? 1 : 0;
    if (count != nullptr)
        *count = n;
    if (n == 0 || ids == nullptr)
        return 0;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        if (match(entries_[i]))
            *ids++ = entries_[i].id;
    }
    return 0;
}

int32_t ArkDatabase::FindRecordsByFlags(uint32_t* ids, int32_t* count, uint16_t value,
                                        uint16_t mask, int32_t mode) {
    int32_t n = 0;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        n += Matches(entries_[i].flags, value, mask, mode) ? 1 : 0;
    }
    if (count != nullptr)
        *count = n;
    if (n == 0 || ids == nullptr)
        return 0;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        if (Matches(entries_[i].flags, value, mask, mode))
            *ids++ = entries_[i].id;
    }
    return 0;
}

int32_t ArkDatabase::GetRecordSize(uint32_t id, int32_t* length) {
    const int32_t i = FindEntry(id);
    if (i < 0)
        return kArkNotFound;
    // A damaged entry may claim any length: none is larger than the data
    // file, so no caller ever sizes a buffer by an impossible one.
    int32_t size = 0;
    if (entries_[i].length < 0 ||
        (entries_[i].length > 0 && (DataSize(&size) != 0 || entries_[i].length > size))) {
        return kArkNotFound;
    }
    *length = entries_[i].length;
    return 0;
}

int32_t ArkDatabase::GetRecordParent(uint32_t id, uint32_t* parent) {
    const int32_t i = FindEntry(id);
    if (i < 0)
        return kArkNotFound;
    *parent = entries_[i].parent;
    return 0;
}

int32_t ArkDatabase::GetRecordKind(uint32_t id, uint16_t* kind) {
    const int32_t i = FindEntry(id);
    if (i < 0)
        return kArkNotFound;
    *kind = entries_[i].kind;
    return 0;
}

uint32_t ArkDatabase::GetRecordTime(uint32_t id) {
    const int32_t i = FindEntry(id);
    return i < 0 ? 0 : entries_[i].time;
}

int32_t ArkDatabase::GetRecordFlags(uint32_t id, uint16_t* flags) {
    const int32_t i = FindEntry(id);
    if (i < 0)
        return kArkNotFound;
    *flags = entries_[i].flags;
    return 0;
}

int32_t ArkDatabase::ReadRecord(uint32_t id, void* buffer) {
    const int32_t i = FindEntry(id);
    if (i < 0)
        return kArkNotFound;
    if (dataFile_ == nullptr)
        return kArkNotOpen;
    const IndexEntry entry = entries_[i];
    if (entry.length < 0)
        return kArkNotFound;
    auto* out = static_cast<uint8_t*>(buffer);
    // The check's own copy, while no page of its chain has been written.
    if (const uint8_t* copy = dataFile_->FindCopy(entry.firstBlock, entry.length)) {
        if (entry.length > 0)
            std::memcpy(out, copy, static_cast<size_t>(entry.length));
        return 0;
    }
    if (!Format3())
        return ReadChain(entry, out, entry.length);
    return ReadVerified(i, out);
}

int32_t ArkDatabase::ReadChain(const IndexEntry& entry, uint8_t* out, int32_t length) {
    const int32_t payloadSize = header_.payloadSize;
    int32_t size = 0;
    if (int32_t r = DataSize(&size))
        return r;
    chain_.clear();
    int32_t at = entry.firstBlock;
    int32_t copied = 0;
    while (copied < length) {
        // A chain that ends early, leaves the file or comes back on itself.
        if (!BlockInFile(at, size) || std::find(chain_.begin(), chain_.end(), at) != chain_.end())
            return kArkNotFound;
        chain_.push_back(at);
        const int32_t n = std::min(payloadSize, length - copied);
        // The next offset and the record's part of the payload go from the
        // page cache straight into place: no clear copy is left elsewhere.
        int32_t next = -1;
        if (const uint8_t* clear = nullptr; dataFile_->PeekInPage(at, 4 + n, &clear)) {
            std::memcpy(&next, clear, 4);
            std::memcpy(out + copied, clear + 4, static_cast<size_t>(n));
        } else {
            if (int32_t r = dataFile_->Read(at, &next, 4))
                return r;
            if (int32_t r = dataFile_->Read(at + 4, out + copied, n))
                return r;
        }
        copied += n;
        at = next;
    }
    return 0;
}

int32_t ArkDatabase::ReadVerified(int32_t i, uint8_t* content) {
    const IndexEntry entry = entries_[i];
    const int32_t stored = StoredLength(entry.length);
    if (taggedBuffer_.size() < static_cast<size_t>(stored) &&
        !taggedBuffer_.Allocate(static_cast<size_t>(stored)))
        return kArkNoMemory;
    const secure::WipeOnExit wipe(taggedBuffer_);
    if (int32_t r = ReadChain(entry, taggedBuffer_.data(), stored))
        return r;
    const auto slot = static_cast<size_t>(i);
    // The tag is taken again when the record's check was deferred, or a
    // page of its chain came from the disk after it was last verified.
    bool verify = slot >= verifiedAt_.size() ||
                  (slot < pendingChain_.size() && pendingChain_[slot] == entry.firstBlock);
    for (size_t k = 0; !verify && k < chain_.size(); ++k)
        verify = dataFile_->LoadedAfter(chain_[k], header_.payloadSize + 4, verifiedAt_[slot]);
    if (verify) {
        if (slot < pendingChain_.size())
            pendingChain_[slot] = -1;
        if (slot >= verifiedAt_.size())
            verifiedAt_.resize(static_cast<size_t>(EntryCount()), 0);
        verifiedAt_[slot] = dataFile_->Loads();
        uint8_t tag[kTagSize];
        RecordTag(recordKey_.data(), entry.id, entry.kind, taggedBuffer_.data(), entry.length, tag);
        if (sodium_memcmp(tag, taggedBuffer_.data() + entry.length, kTagSize) != 0) {
            // As the check would have: named, and nothing written from now
            // on (a rewrite would give the changed content a tag of its own).
            if (std::find(unverified_.begin(), unverified_.end(), entry.id) == unverified_.end())
                unverified_.push_back(entry.id);
            report_.problems |= kArkProblemUnverified;
            readOnly_ = true;
        }
    }
    if (content != nullptr && entry.length > 0)
        std::memcpy(content, taggedBuffer_.data(), static_cast<size_t>(entry.length));
    return 0;
}

int32_t ArkDatabase::DeferVerification(const uint16_t* kinds, int32_t count) {
    if (count < 0 || (kinds == nullptr && count > 0))
        return kArkOpenFailed;
    deferredKinds_.assign(kinds, kinds + count);
    return 0;
}

int32_t ArkDatabase::VerifyDeferredRecords() {
    if (!open_ || !unlocked_)
        return kArkNotOpen;
    int32_t failed = 0;
    for (int32_t i = 0; i < EntryCount() && static_cast<size_t>(i) < pendingChain_.size(); ++i) {
        const IndexEntry& e = entries_[i];
        if (pendingChain_[static_cast<size_t>(i)] < 0 || !e.IsLive() ||
            pendingChain_[static_cast<size_t>(i)] != e.firstBlock)
            continue;
        const size_t before = unverified_.size();
        if (int32_t r = ReadVerified(i, nullptr))
            return r;
        failed += unverified_.size() > before ? 1 : 0;
    }
    return failed;
}

int32_t ArkDatabase::WriteRecord(uint32_t id, const void* data, int32_t length) {
    if (int32_t r = WriteAllowed())
        return r;
    const int32_t i = FindEntry(id);
    if (i < 0)
        return kArkNotFound;
    if (length < 0 || (data == nullptr && length > 0))
        return kArkIoError;
    if (dataFile_ == nullptr)
        return kArkNotOpen;
    int32_t size = 0;
    if (int32_t r = DataSize(&size))
        return r;
    // A damaged entry's chain that starts outside the file is not followed.
    if (!BlockInFile(entries_[i].firstBlock, size))
        entries_[i].firstBlock = -1;
    Stored stored{static_cast<const uint8_t*>(data), length, length, nullptr};
    // Format 3: the chain holds the content and then its tag.
    uint8_t tag[kTagSize];
    const size_t tagged = static_cast<size_t>(length) + kTagSize;
    if (Format3()) {
        if (!recordKey_)
            return kArkNoMemory;
        if (taggedBuffer_.size() < tagged) {
            const size_t grown = std::max(tagged, std::max<size_t>(4096, 2 * taggedBuffer_.size()));
            if (!taggedBuffer_.Allocate(grown) && !taggedBuffer_.Allocate(tagged))
                return kArkNoMemory;
        }
        RecordTag(recordKey_.data(), entries_[i].id, entries_[i].kind, data, length, tag);
        if (length > 0)
            std::memcpy(taggedBuffer_.data(), data, static_cast<size_t>(length));
        std::memcpy(taggedBuffer_.data() + length, tag, kTagSize);
        stored = {taggedBuffer_.data(), length + kTagSize, length, tag};
    }
    // A chain that no saved live record owns (none yet, or a deleted entry's
    // being revived) may be written in place; any other is copied on write.
    const int32_t r = entries_[i].firstBlock < 0 || FreeOnDisk(i) ? WriteInPlace(i, stored)
                                                                  : WriteCopy(i, stored);
    undoActive_ = false;
    if (Format3())
        sodium_memzero(taggedBuffer_.data(), tagged);
    return r;
}

void ArkDatabase::SetStoredDigest(int32_t i, const Stored& stored) {
    if (stored.tag != nullptr)
        std::memcpy(digests_.data() + kDigestSize * i, stored.tag, kDigestSize);
    else
        SetDigest(i, stored.bytes, stored.content);
}

// The entries as they are before a write, and the written entry's digest,
// put back when the write or its save fails before the commit: the disk
// then holds the index as it was, and so does memory again (a chain taken
// for reuse goes back to its holder, a surplus holder disappears, appended
// blocks, which may never have reached the disk, are left to nobody).
void ArkDatabase::KeepUndo(int32_t i) {
    undo_.clear();
    undoCount_ = header_.entryCount;
    undoActive_ = true;
    Touch(i);
    std::memcpy(undoDigest_, digests_.data() + kDigestSize * i, kDigestSize);
}

void ArkDatabase::Touch(int32_t index) {
    reuseFrom_ = std::min(reuseFrom_, index);
    if (!undoActive_)
        return;
    for (const UndoEntry& kept : undo_)
        if (kept.index == index)
            return;
    // A handful of entries per write: the reserve makes the push safe.
    if (undo_.capacity() == 0)
        undo_.reserve(16);
    undo_.push_back({index, entries_[static_cast<size_t>(index)]});
}

void ArkDatabase::Undo(int32_t i) {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
        entries_[static_cast<size_t>(it->index)] = it->entry;
    header_.entryCount = undoCount_;
    // Ids and free entries may be back as they were: learnt again.
    idMapComplete_ = false;
    reuseFrom_ = 0;
    std::memcpy(digests_.data() + kDigestSize * i, undoDigest_, kDigestSize);
    undoActive_ = false;
}

// The plain WriteRecord, for chains that hold nothing a crash could lose.
// The pages go to the disk with the index's save, which flushes them before
// its commit.
int32_t ArkDatabase::WriteInPlace(int32_t i, const Stored& stored) {
    const uint8_t* data = stored.bytes;
    const int32_t length = stored.length;
    KeepUndo(i);
    int32_t r = 0;
    // A deleted record's chain being revived is lengthened only when it is
    // not on disk (see AllocateBlock); one too short goes to a holder, and so
    // does every such chain inside a batch, which only appends.
    if (entries_[i].firstBlock >= 0) {
        int32_t size = 0;
        const int32_t wanted = BlocksFor(length);
        if ((r = DataSize(&size)) == 0 &&
            (batch_ != 0 || ChainBlocks(entries_[i].firstBlock, wanted, size) < wanted) &&
            (r = HoldFreeChain(entries_[i].firstBlock)) == 0) {
            entries_[i].firstBlock = -1;
        }
    }
    if (r == 0 && entries_[i].firstBlock < 0) {
        int32_t block = 0;
        if ((r = AllocateBlock(i, false, length, &block)) == 0)
            entries_[i].firstBlock = block;
    }
    if (r == 0)
        r = WriteChain(entries_[i].firstBlock, i, data, length);
    if (r == 0) {
        entries_[i].length = stored.content;
        entries_[i].time = Now();
        SetStoredDigest(i, stored);
        r = SaveIndex();
        if (r == 0 || committed_)
            return r;
    }
    Undo(i);
    entries_[i].flags = kEntryDeleted;
    entries_[i].length = 0;
    (void)SaveIndex();  // the write's own error is the one to report
    return r;
}

// Issue 9: the new bytes go to a chain the record does not own and are made
// durable before the entry points at them (the save flushes the data file
// before its commit); the old chain becomes a holder in the same save. A
// crash or an error anywhere leaves the old record whole.
int32_t ArkDatabase::WriteCopy(int32_t i, const Stored& stored) {
    const uint8_t* data = stored.bytes;
    const int32_t length = stored.length;
    KeepUndo(i);
    const int32_t old = entries_[i].firstBlock;
    int32_t fresh = 0;
    int32_t r = AllocateBlock(i, false, length, &fresh);
    if (r == 0)
        r = WriteChain(fresh, i, data, length);
    if (r == 0) {
        entries_[i].firstBlock = fresh;
        entries_[i].length = stored.content;
        entries_[i].time = Now();
        SetStoredDigest(i, stored);
        (void)HoldFreeChain(old);  // a full index only leaks the old blocks
        r = SaveIndex();
        if (r == 0 || committed_)
            return r;
    }
    Undo(i);
    (void)SaveIndex();  // the write's own error is the one to report
    return r;
}

int32_t ArkDatabase::AddRecord(uint32_t parent, const void* data, int32_t length, uint32_t* id,
                               uint16_t kind) {
    if (int32_t r = WriteAllowed())
        return r;
    const uint32_t wanted = id != nullptr ? *id : 0;
    int32_t i = -1;
    if (wanted != 0 && (i = FindEntry(wanted)) >= 0) {
        if (entries_[i].IsLive())
            return kArkIdInUse;
        entries_[i].time = Now();
    }
    if (i < 0) {
        if (int32_t r = AllocateEntry(wanted == 0, &i))
            return r;
    }
    IndexEntry& e = entries_[i];
    e.parent = parent;
    e.kind = kind;
    e.flags = kEntryLive;
    if (wanted != 0) {
        e.id = wanted;
        // New ids count on from lastId: one a caller chose above it (a copy
        // of another safe's record whose ids may share this base) must never
        // be handed out again to another record.
        if (wanted > header_.lastId && wanted >= header_.idBase)
            header_.lastId = wanted;
        NoteId(wanted, i);
    }
    const uint32_t used = e.id;
    if (id != nullptr)
        *id = used;
    lastFound_ = i;  // WriteRecord then finds this entry, not an older one with the id
    if (int32_t r = WriteRecord(used, data, length)) {
        // Whatever step failed, the caller sees no record.
        if (entries_[i].IsLive() || entries_[i].length != 0) {
            entries_[i].flags = kEntryDeleted;
            entries_[i].length = 0;
            (void)SaveIndex();  // the write's own error is the one to report
        }
        return r;
    }
    if (used <= 65535) {
        // The record is saved already; only its time changes to 0 here, and
        // a failure leaves the earlier time, which callers never rely on.
        entries_[i].time = 0;
        (void)SaveIndex();
    }
    return 0;
}

int32_t ArkDatabase::DeleteRecord(uint32_t id, int32_t cascade) {
    if (int32_t r = WriteAllowed())
        return r;
    const int32_t i = FindEntry(id);
    if (i < 0)
        return kArkNotFound;
    const uint32_t now = Now();
    entries_[i].flags |= kEntryDeleted;
    entries_[i].time = now;
    for (int32_t k = 0; k < EntryCount(); ++k) {
        IndexEntry& child = entries_[k];
        if (!child.IsLive() || child.id == 0 || child.parent != id)
            continue;
        if (cascade != 0) {
            child.flags |= kEntryDeleted;
        } else {
            child.parent = 0;
        }
        child.time = now;
    }
    return SaveIndex();
}

int32_t ArkDatabase::ReleaseEntries(const uint32_t* ids, int32_t count) {
    if (count < 0 || (count > 0 && ids == nullptr))
        return kArkOpenFailed;
    if (int32_t r = WriteAllowed())
        return r;
    std::vector<int32_t> found;
    try {
        found.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return kArkNoMemory;
    }
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = FindEntry(ids[k]);
        if (i < 0 || entries_[i].IsLive())
            return kArkNotFound;
        found.push_back(i);
    }
    for (int32_t i : found) {
        // The chain stays with the entry: a holder's blocks are reused whole.
        const int32_t firstBlock = entries_[i].firstBlock;
        ResetEntry(&entries_[i], 0);
        entries_[i].flags = kEntryDeleted;
        entries_[i].firstBlock = firstBlock;
        reuseFrom_ = std::min(reuseFrom_, i);
    }
    return SaveIndex();
}

int32_t ArkDatabase::SetRecordParent(uint32_t id, uint32_t parent) {
    if (int32_t r = WriteAllowed())
        return r;
    const int32_t i = FindEntry(id);
    if (i < 0)
        return kArkNotFound;
    entries_[i].parent = parent;
    entries_[i].time = Now();
    return SaveIndex();
}

int32_t ArkDatabase::SetRecordKind(uint32_t id, uint16_t kind) {
    if (int32_t r = WriteAllowed())
        return r;
    const int32_t i = FindEntry(id);
    if (i < 0)
        return kArkNotFound;
    if (Format3() && entries_[i].IsLive() && entries_[i].kind != kind) {
        // The kind is in the record's tag: the record is written anew.
        int32_t length = 0;
        if (int32_t r = GetRecordSize(id, &length))
            return r;
        secure::SecureBuffer content;
        if (length > 0 && !content.Allocate(static_cast<size_t>(length)))
            return kArkNoMemory;
        if (int32_t r = ReadRecord(id, content.data()))
            return r;
        const uint16_t before = entries_[i].kind;
        entries_[i].kind = kind;
        if (int32_t r = WriteRecord(id, content.data(), length)) {
            if (!committed_)
                entries_[i].kind = before;
            return r;
        }
        return 0;
    }
    entries_[i].kind = kind;
    entries_[i].time = Now();
    return SaveIndex();
}

}  // namespace ark
