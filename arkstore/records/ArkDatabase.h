// ArkDatabase: the one class behind MArkDatabase and MArkChangeAccess,
// split over several sources by layer:
//   ArkDatabase.cpp   lifecycle, open and create, header accessors, batch,
//                     purge and empty copies
//   ArkIndex.cpp      SaveIndex, LoadIndex and entry allocation
//   ArkPasswords.cpp  password operations and key schemes
//   ArkRekey.cpp      re-keying and the switch of files
//   ArkCheck.cpp      the check after an unlock, read-only opens, copies
//   ArkRecords.cpp    record operations
//   ArkBlocks.cpp     block chains: allocation, reading, writing, holders
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "arkstore/Arkstore.h"
#include "arkstore/crypto/Integrity.h"
#include "arkstore/crypto/KeyWrap.h"
#include "arkstore/files/EncryptedPageFile.h"
#include "arkstore/files/StoreFile.h"
#include "arkstore/format/DatabaseHeader.h"
#include "arkstore/format/IndexEntry.h"
#include "arkstore/util/BackgroundTask.h"
#include "arkstore/util/Clock.h"
#include "crypt/Crypt.h"
#include "secure/SecureBuffer.h"

namespace ark {

class ArkDatabase final : public MArkDatabase, public MArkChangeAccess, public MArkExtendedAccess {
public:
    // files makes the three plain files (and those of CreateEmptyCopy); null
    // means real POSIX files. A factory given here must outlive the object.
    explicit ArkDatabase(StoreFileFactory* files = nullptr);
    ~ArkDatabase() override;
    ArkDatabase(const ArkDatabase&) = delete;
    ArkDatabase& operator=(const ArkDatabase&) = delete;

    // MArkDatabase
    int32_t Initialize() override;
    int32_t Open(const char16_t* path, uint32_t typeId) override;
    int32_t Create(const char16_t* path, uint32_t typeId, const char16_t* name, uint16_t version,
                   int16_t blockSize) override;
    int32_t HasPassword() override;
    int32_t ChangePassword(const char16_t* oldPassword, const char16_t* newPassword) override;
    int32_t SetPassword(const char16_t* password) override;
    int32_t CheckPassword(const char16_t* password) override;
    const char16_t* GetName() override { return header_.name; }
    int16_t GetPayloadSize() override { return header_.payloadSize; }
    uint16_t GetReservedWord() override { return header_.reservedWord; }
    uint16_t GetUserWord() override { return header_.userWord; }
    uint32_t GetCreationTime() override { return header_.created; }
    uint32_t GetModificationTime() override { return header_.modified; }
    uint32_t GetReservedLong() override { return header_.reservedLong; }
    int32_t SetUserWord(uint16_t value) override;
    void BeginBatch() override;
    int32_t EndBatch() override;
    int32_t FindRecords(uint32_t parent, uint32_t* ids, int32_t* count, uint16_t value,
                        uint16_t mask, int32_t mode) override;
    int32_t GetRecordSize(uint32_t id, int32_t* length) override;
    int32_t GetRecordParent(uint32_t id, uint32_t* parent) override;
    int32_t ReadRecord(uint32_t id, void* buffer) override;
    int32_t WriteRecord(uint32_t id, const void* data, int32_t length) override;
    int32_t AddRecord(uint32_t parent, const void* data, int32_t length, uint32_t* id,
                      uint16_t kind) override;
    int32_t DeleteRecord(uint32_t id, int32_t cascade) override;
    int32_t SetRecordParent(uint32_t id, uint32_t parent) override;
    int32_t SetRecordKind(uint32_t id, uint16_t kind) override;
    int32_t GetRecordKind(uint32_t id, uint16_t* kind) override;
    MArkChangeAccess* GetChangeAccess() override { return this; }
    MArkExtendedAccess* GetExtendedAccess() override { return this; }

    // MArkChangeAccess
    uint32_t GetRecordTime(uint32_t id) override;
    int32_t FindRecordsByFlags(uint32_t* ids, int32_t* count, uint16_t value, uint16_t mask,
                               int32_t mode) override;
    int32_t GetRecordFlags(uint32_t id, uint16_t* flags) override;
    int32_t PurgeAll() override;
    int32_t CreateEmptyCopy(const char16_t* path) override;

    // MArkExtendedAccess
    int32_t SetKeyCost(uint32_t passes, uint32_t memoryKiB) override;
    int32_t GetKeyScheme() override;
    int32_t Rekey(const char16_t* newPassword) override;
    void SetClock(uint32_t (*now)(void* context), void* context) override {
        clock_ = now;
        clockContext_ = context;
    }
    int32_t LastFailure() override { return lastFailure_; }
    void GetCheckReport(ArkCheckReport* report) override;
    int32_t IsReadOnly() override { return readOnly_ ? 1 : 0; }
    int32_t OpenReadOnly(const char16_t* path, uint32_t typeId) override;
    int32_t WriteReadableCopy(const char16_t* path, const char16_t* password) override;
    int32_t CountFreeEntries() override;
    int32_t SetFormat(int32_t format) override;
    int32_t GetFormat() override { return open_ ? (Format3() ? 3 : 2) : 0; }
    int32_t GetUnverifiedRecords(uint32_t* ids, int32_t* count) override;
    void GetCopies(uint32_t* indexSaves, uint32_t* journalSaves, uint32_t* indexTime,
                   uint32_t* journalTime) override;
    int32_t OpenChoosing(const char16_t* path, uint32_t typeId, int32_t copy) override;
    int32_t DigestWithDataKey(const void* message, int32_t length, uint8_t* digest,
                              int32_t digestLength) override;
    int32_t ReleaseEntries(const uint32_t* ids, int32_t count) override;
    uint32_t GetSaveCounter() override { return open_ && Format3() ? header_.saveCounter : 0; }
    int32_t DeferVerification(const uint16_t* kinds, int32_t count) override;
    int32_t VerifyDeferredRecords() override;
    int32_t ExpectRecords(int32_t records, int64_t bytes) override;
    int32_t Relocate(const char16_t* path) override;

private:
    // The paths of one database's files.
    struct Paths {
        std::u16string index, journal, data, lock, newIndex, newData;
    };

    // ArkDatabase.cpp
    void CloseAll();
    [[nodiscard]] bool SetPaths(const char16_t* path);
    [[nodiscard]] int32_t OpenFiles(uint32_t typeId);
    [[nodiscard]] int32_t OpenDatabase(const char16_t* path, uint32_t typeId, bool readOnly,
                                       int32_t copy = 0);
    [[nodiscard]] int32_t Lock(bool shared);
    void KeyFieldsFromMirror();
    // 0 when writes are allowed, else kArkReadOnly.
    [[nodiscard]] int32_t WriteAllowed() const {
        return writable_ && !readOnly_ ? 0 : kArkReadOnly;
    }
    // Format 3 counts UTC; format 2 the host's local time (unless the
    // caller's clock says otherwise).
    uint32_t Now() const {
        return clock_ != nullptr ? clock_(clockContext_) : Format3() ? UtcNow() : LocalNow();
    }

    // ArkIndex.cpp
    [[nodiscard]] int32_t SaveIndex();
    [[nodiscard]] int32_t LoadIndex(uint32_t typeId);
    [[nodiscard]] bool JournalUsable(int32_t journalSize, uint32_t typeId,
                                     const DatabaseHeader& indexHeader, bool indexHeaderRead,
                                     bool* setAside);
    // Whether the journal holds the mirror at rest, whole: flags bit 0
    // clear, plausible, exactly 240 + 24 * count bytes, and a journal
    // checksum that is there and matches.
    [[nodiscard]] bool MirrorWhole(int32_t journalSize, uint32_t typeId);
    [[nodiscard]] bool JournalChecksumHolds(const DatabaseHeader& journal, bool unsummedOk);
    [[nodiscard]] int32_t WriteIndexCopy(StoreFile* file, bool journal);
    [[nodiscard]] int32_t RewriteIndexFile();
    [[nodiscard]] int32_t RewriteMirror();
    // Writes to make into one file, in order.
    struct IndexPatch {
        struct Piece {
            int32_t offset, length;
        };
        std::vector<Piece> pieces;
        std::vector<uint8_t> bytes;
        [[nodiscard]] int32_t WriteTo(StoreFile* file) const;
    };
    void ChangedEntries(IndexPatch* patch);
    // Waits for the save's background flush; its error only puts the mirror
    // out of step.
    int32_t FinishBackground();
    void SealHeader();
    void RefreshGroupHashes();
    void MirrorChecksum(const DatabaseHeader& copy, uint8_t checksum[8]);
    void SetDigest(int32_t index, const void* data, int32_t length);
    [[nodiscard]] int32_t FindEntry(uint32_t id);
    // Maps every id of the index to its lowest entry (idMap_ complete).
    void MapAllIds();
    // Keeps a complete idMap_ complete when entry i takes id.
    void NoteId(uint32_t id, int32_t i);
    // Forgets what is known of the index's ids and free entries: after its
    // entries were replaced wholesale.
    void ForgetEntryHints();
    [[nodiscard]] int32_t AllocateEntry(bool newId, int32_t* index);
    [[nodiscard]] int32_t GrowIndex();
    void ResetEntry(IndexEntry* entry, uint32_t id);

    // ArkPasswords.cpp
    [[nodiscard]] int32_t StoreKey(const uint8_t* kek, const uint8_t* dataKey,
                                   const uint8_t* check);
    [[nodiscard]] bool OpenKeyBlob(const char16_t* password, uint8_t* dataKey, bool* noMemory);
    [[nodiscard]] bool SwapKeyFields();
    [[nodiscard]] bool UnwrapEitherCopy(const char16_t* password, uint8_t* dataKey, bool* noMemory,
                                        bool* usedOther);
    // Notes the copy of the key fields that is not in use (the journal's or
    // the index file's), when it differs, is a key scheme and belongs to
    // this database.
    void NoteOtherKeyFields();
    struct Deferred;
    void ForgetStaleUnlock(const Deferred& before);

    // ArkRekey.cpp
    // What a re-key of a format 3 database writes beyond the pages: the new
    // keys and every live record's tag under them (by entry slot).
    struct NewKeys {
        KeyScheme scheme;
        uint8_t dataKey[kKeySize] = {};
        uint8_t pageKey[kPageKeySize] = {};
        std::vector<uint8_t> tags;
        ~NewKeys() {
            Wipe(dataKey, sizeof dataKey);
            Wipe(pageKey, sizeof pageKey);
        }
    };
    [[nodiscard]] int32_t ComputeNewTags(const uint8_t* dataKey, std::vector<uint8_t>* tags);
    [[nodiscard]] int32_t WriteNewTags(const NewKeys& keys);
    [[nodiscard]] int32_t WriteSwitchFiles(const DatabaseHeader& next, CAlgorithm* newCipher,
                                           const NewKeys* keys);
    void RemoveSwitchFiles();
    [[nodiscard]] int32_t CompleteSwitch();

    // ArkCheck.cpp
    void RunCheck();
    // ArkFirstPass.cpp
    // Counts the live record in entry slot i and adds it to the id map; the
    // bytes its chain holds, or -1 when its entry claims more than the
    // data file's size.
    [[nodiscard]] int32_t NoteLiveRecord(int32_t i, int32_t size);
    // The check's walk over every live record, through the page cache or
    // over the mapped file (format 3); each notes the blocks it followed
    // (block, entry) and the records it read whole.
    void CachedPass(int32_t size, std::vector<std::pair<int32_t, int32_t>>* used,
                    std::vector<bool>* whole);
    void MappedPass(int32_t size, std::vector<std::pair<int32_t, int32_t>>* used,
                    std::vector<bool>* whole);
    [[nodiscard]] bool IsDeferred(uint16_t kind) const {
        return std::find(deferredKinds_.begin(), deferredKinds_.end(), kind) !=
               deferredKinds_.end();
    }
    // Reads length bytes of entry's chain (its content, and its tag when
    // length says so) into out.
    [[nodiscard]] int32_t ReadChain(const IndexEntry& entry, uint8_t* out, int32_t length);
    // Format 3: reads the record in entry slot i through the page cache
    // into content (null: only verify), verifying its tag when its check
    // was deferred or a page of its chain was loaded since it was last
    // verified; a failure is reported as the check reports one.
    [[nodiscard]] int32_t ReadVerified(int32_t i, uint8_t* content);
    [[nodiscard]] int32_t SettleMirror();
    [[nodiscard]] int32_t Settle();
    // Renames file to "<file>.<YYYYMMDD-HHMMSS>[-n].bak" and flushes the folder.
    [[nodiscard]] int32_t KeepAside(const std::u16string& file);
    [[nodiscard]] int32_t SetJournalAside();
    [[nodiscard]] int32_t MakeIndexFile();

    // ArkBlocks.cpp
    [[nodiscard]] int32_t AllocateBlock(int32_t exclude, bool appendOnly, int32_t length,
                                        int32_t* block);
    [[nodiscard]] int32_t ChainBlocks(int32_t first, int32_t wanted, int32_t size);
    // The blocks a record of length bytes takes (at least one).
    [[nodiscard]] int32_t BlocksFor(int32_t length) const {
        return std::max(1, (length + header_.payloadSize - 1) / header_.payloadSize);
    }
    [[nodiscard]] int32_t WriteBlock(int32_t offset, const uint8_t* payload, int32_t* next);
    [[nodiscard]] bool BlockBuffers();
    [[nodiscard]] int32_t ReadBlock(int32_t offset, uint8_t* payload, int32_t* next);
    [[nodiscard]] int32_t HoldFreeChain(int32_t firstBlock, int32_t* holder = nullptr);
    [[nodiscard]] int32_t WriteChain(int32_t first, int32_t exclude, const uint8_t* data,
                                     int32_t length);
    void KeepUndo(int32_t index);
    // Keeps entries_[index] as it was before the write under way, once.
    void Touch(int32_t index);
    void Undo(int32_t index);
    // A record as its chain holds it: the content, and in format 3 its tag
    // after it (tag then points at the tag; null in format 2).
    struct Stored {
        const uint8_t* bytes;
        int32_t length;   // stored bytes
        int32_t content;  // the record's length
        const uint8_t* tag;
    };
    void SetStoredDigest(int32_t index, const Stored& stored);
    [[nodiscard]] int32_t WriteInPlace(int32_t index, const Stored& stored);
    [[nodiscard]] int32_t WriteCopy(int32_t index, const Stored& stored);
    [[nodiscard]] bool FreeOnDisk(int32_t index) const;
    void MarkDurable();
    [[nodiscard]] int32_t DataSize(int32_t* size);
    [[nodiscard]] bool BlockInFile(int32_t offset, int32_t dataSize) const;

    [[nodiscard]] int32_t EntryCount() const { return header_.entryCount; }
    [[nodiscard]] bool Format3() const { return (header_.flags & kFlagFormat3) != 0; }
    // The bytes a record's chain holds: its length, and its tag in format 3.
    [[nodiscard]] int32_t StoredLength(int32_t length) const {
        return Format3() ? length + kTagSize : length;
    }
    // Installs the derivation key of dataKey and the format 3 keys (page
    // key, record key), or forgets the latter in format 2; false when memory
    // runs out.
    [[nodiscard]] bool InstallFormatKeys(const uint8_t* dataKey);
    // Format 3: zeros the payload of every chain freed since the last save
    // (in the cache; written with the next save's pages).
    void ZeroFreedChains();
    // SaveIndex without the save counter's bookkeeping.
    [[nodiscard]] int32_t SaveIndexOnce();
    [[nodiscard]] int32_t Capacity() const { return static_cast<int32_t>(entries_.size()); }

    DatabaseHeader header_;
    // The header's key scheme (read at Open, set by SetPassword and Rekey).
    KeyScheme scheme_;
    uint32_t costPasses_ = kBuildPasses;
    uint32_t costMemoryKiB_ = kBuildMemoryKiB;
    // True once CheckPassword or SetPassword installed a data key.
    bool unlocked_ = false;
    // Between a successful Open or Create and the next CloseAll.
    bool open_ = false;
    int32_t lastFailure_ = 0;
    // Writes refused: a problem found by the check, or a read-only open.
    bool readOnly_ = false;
    bool readOnlyOpen_ = false;
    // Writes allowed: after Create, or once an opened database is checked
    // and settled.
    bool writable_ = false;
    ArkCheckReport report_{};
    // What Open found and left for the first successful check to do.
    struct Deferred {
        bool replayJournal = false;    // the index was loaded from the journal
        bool setAsideJournal = false;  // a journal not whole or not this one's
        bool createJournal = false;    // there was none
        bool completeSwitch = false;   // keyFlags bit 0
        bool removeSwitchFiles = false;
        bool keyFieldsOk = true;
        bool keyFieldsRepaired = false;  // taken from the mirror
        bool indexMissing = false;       // no index file: made when settling
        bool rebuildIndex = false;       // unusable: loaded from the mirror
    } deferred_;
    // The key fields (0x64..0xD3) of the copy not in use: tried when those
    // in use refuse a password.
    static constexpr size_t kKeyFieldsOffset = offsetof(DatabaseHeader, keyBlob);
    uint8_t otherKeyFields_[offsetof(DatabaseHeader, integrity) - kKeyFieldsOffset] = {};
    bool hasOtherKeyFields_ = false;
    // The other copy opened: RunCheck compares the integrity code under both.
    bool usingOtherKeyFields_ = false;
    // RunCheck found the code vouching for the copy that refused the password.
    bool staleKeyFields_ = false;
    bool checked_ = false;
    bool helperKeyed_ = false;
    uint8_t installedCheck_[kCheckSize] = {};
    // Keyed with the data key's integrity key while unlocked (scheme 2).
    secure::SecureBuffer integrityKey_;
    // Format 3: the key of the records' tags while unlocked.
    secure::SecureBuffer recordKey_;
    // The derivation key of the data key while unlocked (DigestWithDataKey).
    secure::SecureBuffer deriveKey_;
    // The format Create makes (SetFormat).
    int32_t createFormat_ = 2;
    // Format 3: the records whose tag failed in the last check (or, of the
    // deferred kinds, when first read).
    std::vector<uint32_t> unverified_;
    // Kinds whose records are verified when first read (DeferVerification),
    // and by entry slot the first block of each such record whose tag the
    // check has not verified (-1: none pending).
    std::vector<uint16_t> deferredKinds_;
    std::vector<int32_t> pendingChain_;
    // By entry slot: the data file's load count (EncryptedPageFile::Loads)
    // when the record's tag was last verified.
    std::vector<uint64_t> verifiedAt_;
    // The copy of the index OpenChoosing names (0: as the files say), and
    // both copies' save counters and times when Open refused a stale one.
    int32_t chooseCopy_ = 0;
    uint32_t copySaves_[2] = {}, copyTimes_[2] = {};
    // Format 3: freed blocks were zeroed in the cache since the last save.
    bool zeroPending_ = false;
    // The BLAKE2b-128 digest of each live record's bytes, by entry slot.
    std::vector<uint8_t> digests_;
    uint32_t (*clock_)(void*) = nullptr;
    void* clockContext_ = nullptr;
    Paths paths_;
    // Held open while the database is: its lock outlives the renames of the
    // other files.
    std::unique_ptr<StoreFile> lockFile_;
    std::unique_ptr<StoreFile> indexFile_;
    std::unique_ptr<StoreFile> journalFile_;
    std::unique_ptr<EncryptedPageFile> dataFile_;
    // The entries: the first EntryCount() in use, the rest spare (reset).
    std::vector<IndexEntry> entries_;
    int32_t batch_ = 0;
    // What a batch that fails before its commit puts back (see AbandonBatch):
    // the header, entries and digests at its start.
    struct BatchStart {
        bool valid = false;
        DatabaseHeader header{};
        std::vector<IndexEntry> entries;
        std::vector<uint8_t> digests;
        int32_t appendAt = 0;
    } batchStart_;
    // Puts the data file and memory back as they were at BeginBatch.
    void AbandonBatch();
    std::unique_ptr<CAlgorithm> keyCipher_;
    std::unique_ptr<CAlgorithm> digest_;
    int32_t lastFound_ = 0;
    // Record id -> entry, learnt by FindEntry (the lowest entry of an id
    // wins, as a scan from the start would find it); checked on every use.
    std::unordered_map<uint32_t, int32_t> idMap_;
    // Whether idMap_ holds every id of the index: an id it lacks is then in
    // no entry, which spares adding records of wanted ids a scan each.
    bool idMapComplete_ = false;
    // No entry below this one is reusable: AllocateEntry starts there, not
    // at 0. Lowered by every change of an entry (Touch) and by a release.
    int32_t reuseFrom_ = 0;
    // The highest id at or above idBase in the index as loaded (format 3),
    // or lastId: the first new id goes past it.
    uint32_t idsAbove_ = 0;
    // Whether the check found every id in one entry only.
    bool idsUnique_ = false;
    // The blocks of the chain being read, to refuse a loop (reused).
    std::vector<int32_t> chain_;

    StoreFileFactory* files_;
    // Set while the index file may hold a half-written save: the journal then
    // holds the last complete copy and must not be cut before the index file
    // has been written whole again.
    bool indexSuspect_ = false;
    // The journal holds the index file's bytes with flags bit 0 clear (or
    // will, once the background clearing of the mark is done): a save may
    // write only the changed entries into it.
    bool mirrorInSync_ = false;
    // Whether the last SaveIndex got past its commit point: after a failure
    // before it, the disk holds the index as it was before the change.
    bool committed_ = false;
    // The hashes of the groups of entries, and the entries and digests they
    // were taken of (see RefreshGroupHashes).
    std::vector<GroupHash> groupHashes_;
    std::vector<IndexEntry> hashedEntries_;
    std::vector<uint8_t> hashedDigests_;
    // The entries the write under way changed, as they were before it (each
    // once, in the order touched), the entry count and the entry's digest:
    // a write touches a few entries, and copying the whole index for each
    // made a batch of n writes cost n^2.
    struct UndoEntry {
        int32_t index;
        IndexEntry entry;
    };
    std::vector<UndoEntry> undo_;
    int16_t undoCount_ = 0;
    bool undoActive_ = false;
    uint8_t undoDigest_[16] = {};
    // The end of the last block appended while open (see AllocateBlock).
    int32_t appendAt_ = 0;
    // The entries as the last completed save (or the load) left them on disk.
    // Only chains that are free there may be overwritten before the next
    // save: a chain that a saved live record still owns is never touched.
    std::vector<IndexEntry> durable_;
    bool durableValid_ = false;
    // One clear block (ReadBlock, WriteBlock) and one chain payload
    // (WriteChain) in guarded memory; wiped after every use.
    secure::SecureBuffer blockBuffer_;
    secure::SecureBuffer chainBuffer_;
    // Format 3: a record's content and tag as one write takes them; kept and
    // grown across writes (a guarded allocation costs several system calls)
    // and wiped after each.
    secure::SecureBuffer taggedBuffer_;

    // The state of a save's tail (see SaveIndex): its index writes, then
    // the mark cleared; and the flushes that run beside the caller. The task
    // is declared last: it is joined before what it uses goes away.
    enum class TailStage { kIndex, kClearing };
    bool tailPending_ = false;
    TailStage tailStage_ = TailStage::kIndex;
    IndexPatch patch_;
    BackgroundTask background_;
};

}  // namespace ark
