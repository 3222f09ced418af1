// The journaled save and the recovering load of the index, and
// entry lookup and allocation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "arkstore/crypto/Integrity.h"
#include "arkstore/records/ArkDatabase.h"
#include "arkstore/util/Clock.h"

namespace ark {
namespace {

// A header whose fields could have been written by the engine for a
// database of this type.
bool HeaderPlausible(const DatabaseHeader& h, uint32_t typeId) {
    return h.typeId == typeId && h.entryCount >= 0 && h.payloadSize > 0;
}

}  // namespace

// The checksum over the key fields and the integrity code, as the header is
// about to be saved.
void ArkDatabase::SealHeader() {
    if (scheme_.version != kSchemeCurrent)
        return;
    if (integrityKey_) {
        header_.flags |= kFlagGroupedCodes;
        RefreshGroupHashes();
    }
    KeyChecksum(header_, header_.keyChecksum);
    if (integrityKey_) {
        IntegrityCodeOfGroups(integrityKey_.data(), header_, groupHashes_.data(),
                              static_cast<int32_t>(groupHashes_.size()), header_.integrity);
    }
}

// Rehashes the groups whose entries or digests changed since they were last
// hashed (or whose size did): a save costs a few groups, not the index.
void ArkDatabase::RefreshGroupHashes() {
    const int32_t count = EntryCount();
    const int32_t hashed = static_cast<int32_t>(hashedEntries_.size());
    const int32_t groups = (count + kGroupEntries - 1) / kGroupEntries;
    groupHashes_.resize(static_cast<size_t>(groups));
    hashedEntries_.resize(static_cast<size_t>(count));
    hashedDigests_.resize(static_cast<size_t>(count) * kDigestSize);
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t first = g * kGroupEntries;
        const int32_t n = std::min(kGroupEntries, count - first);
        const size_t entryBytes = static_cast<size_t>(n) * kEntrySize;
        const size_t digestBytes = static_cast<size_t>(n) * kDigestSize;
        const uint8_t* digests = digests_.data() + size_t{kDigestSize} * first;
        uint8_t* hashedDigests = hashedDigests_.data() + size_t{kDigestSize} * first;
        if (std::min(kGroupEntries, hashed - first) == n &&
            std::memcmp(&entries_[first], &hashedEntries_[first], entryBytes) == 0 &&
            std::memcmp(digests, hashedDigests, digestBytes) == 0) {
            continue;
        }
        HashGroup(&entries_[first], n, digests, &groupHashes_[g]);
        std::memcpy(&hashedEntries_[first], &entries_[first], entryBytes);
        std::memcpy(hashedDigests, digests, digestBytes);
    }
}

// The journal checksum of copy (a header with the entries in memory): from
// the groups' hashes while they are those of the entries.
void ArkDatabase::MirrorChecksum(const DatabaseHeader& copy, uint8_t checksum[8]) {
    const int32_t count = EntryCount();
    if ((copy.flags & kFlagGroupedCodes) != 0 &&
        static_cast<int32_t>(hashedEntries_.size()) == count &&
        (count == 0 ||
         std::memcmp(entries_.data(), hashedEntries_.data(), size_t{kEntrySize} * count) == 0)) {
        JournalChecksumOfGroups(copy, groupHashes_.data(),
                                static_cast<int32_t>(groupHashes_.size()), checksum);
        return;
    }
    JournalChecksum(copy, entries_.data(), count, checksum);
}

void ArkDatabase::SetDigest(int32_t index, const void* data, int32_t length) {
    if (static_cast<size_t>(index + 1) * kDigestSize > digests_.size())
        digests_.resize(static_cast<size_t>(Capacity()) * kDigestSize);
    RecordDigest(data, static_cast<size_t>(length), digests_.data() + kDigestSize * index);
}

int32_t ArkDatabase::WriteIndexCopy(StoreFile* file, bool journal) {
    DatabaseHeader copy = header_;
    std::memset(copy.journalChecksum, 0, sizeof copy.journalChecksum);
    if (journal)
        MirrorChecksum(copy, copy.journalChecksum);
    if (int32_t r = file->Write(0, &copy, kHeaderSize))
        return r;
    return file->Write(kHeaderSize, entries_.data(), EntryCount() * kEntrySize);
}

// The index file cut and written whole from memory, durably.
int32_t ArkDatabase::RewriteIndexFile() {
    if (int32_t r = indexFile_->Truncate(0))
        return r;
    if (int32_t r = WriteIndexCopy(indexFile_.get(), false))
        return r;
    return indexFile_->Flush();
}

// The journal cut and written whole as the mirror of the index (flag clear),
// durably.
int32_t ArkDatabase::RewriteMirror() {
    mirrorInSync_ = false;
    // A journal that may be marked complete is emptied durably first: after
    // a power loss, its marked header must not survive beside the new
    // copy's later pages.
    int32_t size = 0;
    if (int32_t r = journalFile_->GetSize(&size))
        return r;
    if (int32_t r = journalFile_->Truncate(0))
        return r;
    if (size >= kHeaderSize) {
        if (int32_t r = journalFile_->Flush())
            return r;
    }
    if (int32_t r = WriteIndexCopy(journalFile_.get(), true))
        return r;
    if (int32_t r = journalFile_->Flush())
        return r;
    mirrorInSync_ = true;
    return 0;
}

// The header (with the journal's checksum) and the entries that differ from
// the last save, as writes to make in place over a file that holds the last
// save; the header is the first piece. Entries that lie close together go
// out in one write.
void ArkDatabase::ChangedEntries(IndexPatch* patch) {
    patch->pieces.clear();
    patch->bytes.clear();
    auto add = [patch](int32_t offset, const void* bytes, int32_t length) {
        patch->pieces.push_back({offset, length});
        const auto* b = static_cast<const uint8_t*>(bytes);
        patch->bytes.insert(patch->bytes.end(), b, b + length);
    };
    DatabaseHeader copy = header_;
    std::memset(copy.journalChecksum, 0, sizeof copy.journalChecksum);
    MirrorChecksum(copy, copy.journalChecksum);
    add(0, &copy, kHeaderSize);
    constexpr int32_t kGap = 8;  // entries; a write costs more than 192 bytes
    const int32_t saved = static_cast<int32_t>(durable_.size());
    auto changed = [&](int32_t i) {
        return i >= saved || std::memcmp(&entries_[i], &durable_[i], kEntrySize) != 0;
    };
    for (int32_t i = 0; i < EntryCount();) {
        if (!changed(i)) {
            ++i;
            continue;
        }
        int32_t last = i;
        for (int32_t k = i + 1; k < EntryCount() && k <= last + kGap; ++k) {
            if (changed(k))
                last = k;
        }
        add(EntryOffset(i), &entries_[i], (last - i + 1) * kEntrySize);
        i = last + 1;
    }
}

int32_t ArkDatabase::IndexPatch::WriteTo(StoreFile* file) const {
    size_t at = 0;
    for (const Piece& p : pieces) {
        if (int32_t r = file->Write(p.offset, bytes.data() + at, p.length))
            return r;
        at += static_cast<size_t>(p.length);
    }
    return 0;
}

void ArkDatabase::MarkDurable() {
    durable_.assign(entries_.begin(), entries_.begin() + EntryCount());
    durableValid_ = true;
}

int32_t ArkDatabase::FinishBackground() {
    const int32_t r = background_.Wait();
    if (tailPending_) {
        // A save's tail: the index file is whole once its stage is past.
        tailPending_ = false;
        if (r == 0 || tailStage_ == TailStage::kClearing)
            indexSuspect_ = false;
    }
    if (r != 0)
        mirrorInSync_ = false;  // its mark may still be set: rewrite it whole
    return r;
}

// The journal keeps a mirror of the index file: the same bytes with flags
// bit 0 clear (and its checksum). A save brings the mirror up to date in
// place, flushes it beside the data file and marks it complete (the
// commit); it then returns, and the rest runs in the background until the
// next save or the close: the same writes into the index file in place, a
// flush, the mark cleared, a flush. A crash before the commit leaves the
// index file as it was and the mirror unmarked; after it, the marked mirror
// is the index. Whenever a file may not hold what the last save left (after
// an error, a replay, a re-key, an older build's empty journal) it is
// written whole instead, on the caller's thread.
// Format 3 counts the saves that commit: the counter a save stores is the
// last one + 1, and a save that does not commit leaves it as it was.
int32_t ArkDatabase::SaveIndex() {
    const uint32_t before = header_.saveCounter;
    if (Format3() && batch_ == 0 && before != UINT32_MAX)
        header_.saveCounter = before + 1;
    const int32_t r = SaveIndexOnce();
    if (!committed_)
        header_.saveCounter = before;
    return r;
}

int32_t ArkDatabase::SaveIndexOnce() {
    committed_ = false;
    if (int32_t r = WriteAllowed())
        return r;
    header_.modified = Now();
    if (batch_ != 0)
        return 0;
    if (indexFile_ == nullptr || journalFile_ == nullptr || dataFile_ == nullptr)
        return kArkNotOpen;
    // A current-scheme header is saved only with its integrity code.
    if (scheme_.version == kSchemeCurrent && HasPassword() != 0 && !integrityKey_)
        return kArkNotOpen;
    (void)FinishBackground();  // a failed clearing only means a whole mirror
    // Until a save completes, the disk may hold either index: reuse nothing.
    durableValid_ = false;
    header_.flags &= static_cast<uint16_t>(~kFlagJournalComplete);
    SealHeader();
    // The records' pages first: their flush runs beside the journal's, and
    // both are durable before the commit.
    if (int32_t r = dataFile_->WriteBack())
        return r;
    background_.Start([this] { return dataFile_->Flush(); });
    const bool shrunk = EntryCount() < static_cast<int32_t>(durable_.size());
    const bool inPlace = mirrorInSync_ && !indexSuspect_ && !shrunk;
    if (indexSuspect_) {
        // The journal still holds the last complete copy and is left alone
        // until the index file is whole again.
        if (int32_t r = FinishBackground())
            return r;
        if (int32_t r = RewriteIndexFile())
            return r;
        indexSuspect_ = false;
        mirrorInSync_ = false;
        if (int32_t r = RewriteMirror())
            return r;
        committed_ = true;
        ZeroFreedChains();
        MarkDurable();
        return 0;
    }
    int32_t r = 0;
    if (inPlace) {
        mirrorInSync_ = false;  // until the index file has the same
        ChangedEntries(&patch_);
        r = patch_.WriteTo(journalFile_.get());
        if (r == 0)
            r = journalFile_->Flush();
    } else {
        r = RewriteMirror();
        mirrorInSync_ = false;
    }
    const int32_t data = FinishBackground();
    if (data == 0)
        zeroPending_ = false;  // the zeroed blocks are on the disk
    if (r == 0)
        r = data;
    if (r != 0)
        return r;
    const uint16_t complete = header_.flags | kFlagJournalComplete;
    r = journalFile_->Write(kFlagsOffset, &complete, sizeof complete);
    if (r == 0)
        r = journalFile_->Flush();
    if (r != 0)
        return r;
    // The commit: the journal is a complete copy from here on, and the index
    // file may be rewritten.
    committed_ = true;
    indexSuspect_ = true;
    if (inPlace) {
        // The index file gets the journal's writes; its header holds no
        // checksum (the header is the patch's first piece).
        std::memset(patch_.bytes.data() + offsetof(DatabaseHeader, journalChecksum), 0,
                    sizeof header_.journalChecksum);
    } else {
        if (int32_t r = RewriteIndexFile())
            return r;
        indexSuspect_ = false;
        patch_.pieces.clear();
    }
    ZeroFreedChains();
    MarkDurable();
    mirrorInSync_ = true;
    // The index file gets the same writes, and then the mark must go,
    // durably, before the next save writes into the mirror: a marked,
    // half-updated mirror would be replayed. The task owns patch_ until
    // FinishBackground.
    tailPending_ = true;
    tailStage_ = TailStage::kIndex;
    background_.Start([index = indexFile_.get(), journal = journalFile_.get(), patch = &patch_,
                       stage = &tailStage_, clear = header_.flags] {
        if (!patch->pieces.empty()) {
            int32_t r = patch->WriteTo(index);
            if (r == 0)
                r = index->Flush();
            if (r != 0)
                return r;
        }
        *stage = TailStage::kClearing;
        int32_t r = journal->Write(kFlagsOffset, &clear, sizeof clear);
        return r != 0 ? r : journal->Flush();
    });
    return 0;
}

// Whether the journal's entries (after its header, which the caller read)
// match the header's journal checksum; a zero checksum, as earlier builds
// wrote, holds only when unsummedOk.
bool ArkDatabase::JournalChecksumHolds(const DatabaseHeader& journal, bool unsummedOk) {
    std::vector<IndexEntry> entries(static_cast<size_t>(journal.entryCount));
    if (!entries.empty() &&
        journalFile_->Read(kHeaderSize, entries.data(), journal.entryCount * kEntrySize) != 0) {
        return false;
    }
    static const uint8_t kNone[8] = {};
    if (std::memcmp(journal.journalChecksum, kNone, sizeof kNone) == 0)
        return unsummedOk;
    uint8_t checksum[8];
    JournalChecksum(journal, entries.data(), journal.entryCount, checksum);
    return std::memcmp(checksum, journal.journalChecksum, sizeof checksum) == 0;
}

// Whether the journal holds a complete copy of this database's index: marked
// complete, every entry there, whole by its checksum, and (when the index
// file's header can be read) the same database: type, id base, creation
// time and salt. A complete copy that fails is to be set aside.
bool ArkDatabase::JournalUsable(int32_t journalSize, uint32_t typeId,
                                const DatabaseHeader& indexHeader, bool indexHeaderRead,
                                bool* setAside) {
    *setAside = false;
    if (journalSize < kHeaderSize)
        return false;
    DatabaseHeader journal{};
    if (journalFile_->Read(0, &journal, kHeaderSize) != 0 ||
        (journal.flags & kFlagJournalComplete) == 0) {
        return false;  // an interrupted first step: the next save cuts it
    }
    *setAside = true;
    if (!HeaderPlausible(journal, typeId) || journalSize < EntryOffset(journal.entryCount))
        return false;
    // Earlier builds wrote no checksum: their copies count by their identity.
    if (!JournalChecksumHolds(journal, true))
        return false;
    if (indexHeaderRead &&
        (journal.typeId != indexHeader.typeId || journal.idBase != indexHeader.idBase ||
         journal.created != indexHeader.created ||
         std::memcmp(journal.salt, indexHeader.salt, sizeof journal.salt) != 0)) {
        return false;
    }
    *setAside = false;
    return true;
}

bool ArkDatabase::MirrorWhole(int32_t journalSize, uint32_t typeId) {
    DatabaseHeader mirror{};
    if (journalSize < kHeaderSize || journalFile_->Read(0, &mirror, kHeaderSize) != 0 ||
        (mirror.flags & kFlagJournalComplete) != 0 || !HeaderPlausible(mirror, typeId) ||
        journalSize != EntryOffset(mirror.entryCount)) {
        return false;
    }
    return JournalChecksumHolds(mirror, false);
}

int32_t ArkDatabase::LoadIndex(uint32_t typeId) {
    int32_t indexSize = 0;
    if (!deferred_.indexMissing) {
        if (int32_t r = indexFile_->GetSize(&indexSize))
            return r;
    }
    // The index file's header counts as this database's identity only when it
    // is whole: a save interrupted after cutting the file leaves zeros or a
    // mix there, and then the journal's own checksum has to do.
    DatabaseHeader indexHeader{};
    bool indexHeaderRead = indexSize >= kHeaderSize &&
                           indexFile_->Read(0, &indexHeader, kHeaderSize) == 0 &&
                           HeaderPlausible(indexHeader, typeId);
    // Missing, cut short, unreadable or not a header of this type: the
    // mirror, when whole, stands in for it.
    const bool indexUsable = indexHeaderRead && indexSize >= EntryOffset(indexHeader.entryCount);
    KeyScheme indexScheme;
    if (indexHeaderRead && ReadKeyScheme(indexHeader, &indexScheme) &&
        indexScheme.version == kSchemeCurrent) {
        uint8_t checksum[kKeyChecksumSize];
        KeyChecksum(indexHeader, checksum);
        indexHeaderRead = std::memcmp(checksum, indexHeader.keyChecksum, sizeof checksum) == 0;
    }
    StoreFile* source = indexFile_.get();
    int32_t sourceSize = indexSize;
    int32_t journalSize = 0;
    bool setAside = false;
    if (!deferred_.createJournal && journalFile_->GetSize(&journalSize) != 0)
        journalSize = 0;
    const bool marked = !deferred_.createJournal &&
                        JournalUsable(journalSize, typeId, indexHeader, indexHeaderRead, &setAside);
    const bool mirror =
        !marked && !setAside && !deferred_.createJournal && MirrorWhole(journalSize, typeId);
    if (chooseCopy_ == 0 && (marked || mirror) && indexUsable && indexHeaderRead &&
        (indexHeader.flags & kFlagFormat3) != 0) {
        // Format 3: the save counters tell an interrupted save from a stale
        // copy, which is never taken, nor overwritten, silently.
        DatabaseHeader journal{};
        (void)journalFile_->Read(0, &journal, kHeaderSize);
        const uint32_t i = indexHeader.saveCounter, j = journal.saveCounter;
        // A marked copy is the last save's when the index file holds the save
        // before it, or already that save's header (its in-place writes were
        // under way).
        const bool stale = marked ? j != i + 1 && j != i : j >= i + 2 && i + 2 > i;
        if (stale) {
            copySaves_[0] = i;
            copySaves_[1] = j;
            copyTimes_[0] = indexHeader.modified;
            copyTimes_[1] = journal.modified;
            lastFailure_ = kArkStaleCopy;
            return kArkOpenFailed;
        }
    }
    if (chooseCopy_ == 1) {
        // The index file, named: a copy in the journal is kept aside.
        if (!indexUsable)
            return indexSize < kHeaderSize ? kArkEndOfFile : kArkOpenFailed;
        setAside = marked || mirror || setAside;
    } else if (chooseCopy_ == 2) {
        // The journal's copy, named: the index file is kept aside and rebuilt.
        if (!marked && !mirror)
            return kArkOpenFailed;
        source = journalFile_.get();
        sourceSize = journalSize;
        deferred_.rebuildIndex = true;
    } else if (marked) {
        source = journalFile_.get();
        sourceSize = journalSize;
    } else if (!indexUsable && mirror) {
        source = journalFile_.get();
        sourceSize = journalSize;
        deferred_.rebuildIndex = true;
    }
    deferred_.setAsideJournal = setAside;
    if (source == indexFile_.get() && deferred_.indexMissing) {
        // No index, and no copy to rebuild it from: a journal of some size
        // alone is damage, not a database that is not there.
        if (journalSize >= kHeaderSize)
            lastFailure_ = kArkDamaged;
        return journalSize >= kHeaderSize ? kArkEndOfFile : kArkPathNotFound;
    }
    if (sourceSize < kHeaderSize)
        return kArkEndOfFile;
    if (int32_t r = source->Read(0, &header_, kHeaderSize))
        return r;
    header_.name[kNameUnits - 1] = 0;
    if (header_.typeId != typeId)
        return kArkWrongType;
    if (!HeaderPlausible(header_, typeId))
        return kArkOpenFailed;
    if (sourceSize < EntryOffset(header_.entryCount))
        return kArkEndOfFile;

    // The loaded entries are read over; only the spare ones need a reset.
    IndexEntry spare;
    ResetEntry(&spare, 0);
    try {
        entries_.assign(static_cast<size_t>(EntryCount()) + 5, spare);
        digests_.assign(entries_.size() * kDigestSize, 0);
    } catch (const std::bad_alloc&) {
        return kArkNoMemory;
    }
    ForgetEntryHints();
    if (int32_t r = source->Read(kHeaderSize, entries_.data(), EntryCount() * kEntrySize))
        return r;
    // Safes written before AddRecord raised lastId past a chosen id may
    // hold ids above it: new ids start past the highest (AllocateEntry), a
    // deleted record's too, which a lookup would find before a new record
    // of its id. Not here in the header: the check verifies it as stored.
    idsAbove_ = header_.lastId;
    for (int32_t i = 0; Format3() && i < EntryCount(); ++i) {
        if (entries_[i].id >= header_.idBase && entries_[i].id > idsAbove_)
            idsAbove_ = entries_[i].id;
    }
    if (source == journalFile_.get()) {
        // Written to the index file by Settle, as it is: its code holds.
        header_.flags &= static_cast<uint16_t>(~kFlagJournalComplete);
        std::memset(header_.journalChecksum, 0, sizeof header_.journalChecksum);
        deferred_.replayJournal = true;
    }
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
    // Callers walk the ids in index order (FindRecords gives them so); the
    // next entry is the one only while no id is in two entries.
    if (const int32_t next = lastFound_ + 1;
        idsUnique_ && next > 0 && next < EntryCount() && entries_[next].id == id) {
        lastFound_ = next;
        return next;
    }
    auto it = idMap_.find(id);
    if (it != idMap_.end() && it->second < EntryCount() && entries_[it->second].id == id) {
        lastFound_ = it->second;
        return it->second;
    }
    if (it == idMap_.end() && idMapComplete_)
        return -1;
    // Not known, or its entry changed since (a release, an undo): one scan
    // maps every id, and later misses cost nothing.
    MapAllIds();
    it = idMap_.find(id);
    if (it == idMap_.end())
        return -1;
    lastFound_ = it->second;
    return it->second;
}

void ArkDatabase::MapAllIds() {
    idMap_.clear();
    idMapComplete_ = false;
    try {
        idMap_.reserve(static_cast<size_t>(EntryCount()));
        for (int32_t i = 0; i < EntryCount(); ++i)
            if (entries_[i].id != 0)
                idMap_.emplace(entries_[i].id, i);  // the lowest entry of an id
        idMapComplete_ = true;
    } catch (const std::bad_alloc&) {
        idMap_.clear();  // FindEntry then scans
    }
}

void ArkDatabase::NoteId(uint32_t id, int32_t i) {
    if (!idMapComplete_ || id == 0)
        return;
    try {
        auto [it, added] = idMap_.emplace(id, i);
        if (!added && (i < it->second || entries_[it->second].id != id))
            it->second = i;
    } catch (const std::bad_alloc&) {
        idMapComplete_ = false;
    }
}

void ArkDatabase::ForgetEntryHints() {
    lastFound_ = 0;
    idMap_.clear();
    idMapComplete_ = false;
    reuseFrom_ = 0;
}

int32_t ArkDatabase::GrowIndex() {
    // Geometric growth: adding n records costs O(n) copies, not O(n^2).
    const size_t capacity =
        std::min<size_t>(entries_.size() + entries_.size() / 2 + 5, size_t{kMaxEntries} + 5);
    IndexEntry spare;
    ResetEntry(&spare, 0);
    try {
        entries_.resize(capacity, spare);
        digests_.resize(capacity * kDigestSize, 0);
    } catch (const std::bad_alloc&) {
        return kArkNoMemory;
    }
    return 0;
}

// An entry AddRecord may take again: empty, with no id and no blocks.
static bool Reusable(const IndexEntry& e) {
    return e.id == 0 && e.IsDeleted() && e.firstBlock == -1;
}

int32_t ArkDatabase::CountFreeEntries() {
    if (!open_)
        return 0;
    int32_t free = kMaxEntries - EntryCount();
    for (int32_t i = 0; i < EntryCount(); ++i) {
        if (Reusable(entries_[i]))
            ++free;
    }
    return free;
}

int32_t ArkDatabase::AllocateEntry(bool newId, int32_t* index) {
    int32_t found = -1;
    for (int32_t i = std::min(reuseFrom_, EntryCount()); i < EntryCount(); ++i) {
        if (Reusable(entries_[i])) {
            found = i;
            break;
        }
    }
    // A full index is looked at whole before it is called full.
    for (int32_t i = 0; found < 0 && EntryCount() >= kMaxEntries && i < EntryCount(); ++i) {
        if (Reusable(entries_[i]))
            found = i;
    }
    if (found < 0) {
        if (EntryCount() >= kMaxEntries)
            return kArkNoMemory;
        if (EntryCount() >= Capacity()) {
            if (int32_t r = GrowIndex())
                return r;
        }
        found = header_.entryCount++;
    }
    uint32_t id = 0;
    if (newId) {
        header_.lastId = std::max(header_.lastId, idsAbove_);
        id = ++header_.lastId;
    }
    Touch(found);
    reuseFrom_ = found + 1;
    ResetEntry(&entries_[found], id);
    NoteId(id, found);
    *index = found;
    return 0;
}

}  // namespace ark
