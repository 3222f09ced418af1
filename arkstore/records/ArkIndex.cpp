// The journaled save and the recovering load of the index, and
// entry lookup and allocation.
#include <cstdlib>
#include <cstring>

#include "arkstore/records/ArkDatabase.h"
#include "arkstore/util/Clock.h"

namespace ark {
namespace {

// A header whose fields could have been written by the engine.
bool HeaderPlausible(const DatabaseHeader& h) {
    return h.entryCount >= 0 && h.payloadSize > 0;
}

}  // namespace

int32_t ArkDatabase::WriteIndexCopy(StoreFile* file) {
    if (scheme_.version == kSchemeCurrent)
        KeyChecksum(header_, header_.keyChecksum);
    if (int32_t r = file->Write(0, &header_, kHeaderSize))
        return r;
    return file->Write(kHeaderSize, entries_, EntryCount() * kEntrySize);
}

void ArkDatabase::MarkDurable() {
    durable_.assign(entries_, entries_ + EntryCount());
    durableValid_ = true;
}

int32_t ArkDatabase::SaveIndex() {
    header_.modified = Now();
    if (batch_ != 0)
        return 0;
    if (indexFile_ == nullptr || journalFile_ == nullptr)
        return kArkNotOpen;
    // Until a save completes, the disk may hold either index: reuse nothing.
    durableValid_ = false;
    header_.flags &= static_cast<uint16_t>(~kFlagJournalComplete);
    if (!indexSuspect_) {
        if (int32_t r = journalFile_->Truncate(0))
            return r;
        if (int32_t r = WriteIndexCopy(journalFile_))
            return r;
        if (int32_t r = journalFile_->Flush())
            return r;
        const uint16_t complete = header_.flags | kFlagJournalComplete;
        if (int32_t r = journalFile_->Write(kFlagsOffset, &complete, sizeof complete))
            return r;
        if (int32_t r = journalFile_->Flush())
            return r;
    }
    // The journal holds a complete copy from here on: the index file may be
    // cut and rewritten.
    indexSuspect_ = true;
    if (int32_t r = indexFile_->Truncate(0))
        return r;
    if (int32_t r = WriteIndexCopy(indexFile_))
        return r;
    if (int32_t r = indexFile_->Flush())
        return r;
    indexSuspect_ = false;
    MarkDurable();
    // The empty journal is made durable too, so that after a power loss a
    // stale complete copy cannot be replayed over a later save's first writes.
    if (journalFile_->Truncate(0) == 0)
        journalFile_->Flush();
    return 0;
}

int32_t ArkDatabase::LoadIndex(uint32_t typeId) {
    StoreFile* source = indexFile_;
    int32_t journalSize = 0;
    if (journalFile_->GetSize(&journalSize) == 0 && journalSize >= kHeaderSize) {
        DatabaseHeader journal{};
        // The journal counts only when marked complete and holding every entry
        // it claims; anything else is the trace of an interrupted save.
        if (journalFile_->Read(0, &journal, kHeaderSize) == 0 &&
            (journal.flags & kFlagJournalComplete) != 0 && HeaderPlausible(journal) &&
            journalSize >= EntryOffset(journal.entryCount)) {
            source = journalFile_;
        }
    }
    int32_t sourceSize = 0;
    if (int32_t r = source->GetSize(&sourceSize))
        return r;
    if (sourceSize < kHeaderSize)
        return kArkEndOfFile;
    if (int32_t r = source->Read(0, &header_, kHeaderSize))
        return r;
    header_.name[kNameUnits - 1] = 0;
    if (header_.typeId != typeId)
        return kArkWrongType;
    if (!HeaderPlausible(header_))
        return kArkOpenFailed;
    if (sourceSize < EntryOffset(header_.entryCount))
        return kArkEndOfFile;

    const int32_t capacity = EntryCount() + 5;
    auto* entries = static_cast<IndexEntry*>(std::malloc(sizeof(IndexEntry) * capacity));
    if (entries == nullptr)
        return kArkNoMemory;
    for (int32_t i = 0; i < capacity; ++i)
        ResetEntry(&entries[i], 0);
    std::free(entries_);
    entries_ = entries;
    capacity_ = capacity;
    lastFound_ = 0;
    if (int32_t r = source->Read(kHeaderSize, entries_, EntryCount() * kEntrySize))
        return r;
    if (source == journalFile_)
        return SaveIndex();
    MarkDurable();
    return 0;
}

void ArkDatabase::ResetEntry(IndexEntry* entry, uint32_t id) {
    entry->firstBlock = -1;
    entry->length = 0;
    entry->flags = 0;
    entry->kind = 0;
    entry->id = id;
    entry->parent = 0;
    entry->time = Now();
}

int32_t ArkDatabase::FindEntry(uint32_t id) {
    // Id 0 marks free-chain holders; it never names a record.
    if (id == 0)
        return -1;
    if (lastFound_ >= 0 && lastFound_ < EntryCount() && entries_[lastFound_].id == id) {
        return lastFound_;
    }
    for (int32_t i = 0; i < EntryCount(); ++i) {
        if (entries_[i].id == id) {
            lastFound_ = i;
            return i;
        }
    }
    return -1;
}

int32_t ArkDatabase::GrowIndex() {
    const int32_t capacity = capacity_ + 5;
    auto* entries = static_cast<IndexEntry*>(std::malloc(sizeof(IndexEntry) * capacity));
    if (entries == nullptr)
        return kArkNoMemory;
    for (int32_t i = 0; i < capacity; ++i)
        ResetEntry(&entries[i], 0);
    if (capacity_ > 0)
        std::memcpy(entries, entries_, sizeof(IndexEntry) * capacity_);
    std::free(entries_);
    entries_ = entries;
    capacity_ = capacity;
    return 0;
}

int32_t ArkDatabase::AllocateEntry(bool newId, int32_t* index) {
    int32_t found = -1;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        const IndexEntry& e = entries_[i];
        if (e.id == 0 && e.IsDeleted() && e.firstBlock == -1) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        if (EntryCount() >= kMaxEntries)
            return kArkNoMemory;
        if (EntryCount() >= capacity_) {
            if (int32_t r = GrowIndex())
                return r;
        }
        found = header_.entryCount++;
    }
    uint32_t id = 0;
    if (newId)
        id = ++header_.lastId;
    ResetEntry(&entries_[found], id);
    *index = found;
    return 0;
}

}  // namespace ark
