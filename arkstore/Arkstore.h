// Arkstore: a small embedded record database.
//
// One database is three files beside each other: "<path>.ind" (header and
// index, in clear), "<path>.tmp" (the index journal) and "<path>.dat" (the
// records' blocks, enciphered page by page). The byte layouts are written
// down in arkstore/FORMAT.md.
//
// This header is the whole contract between the engine and its callers. The
// order of the virtual operations is part of the binary interface: never
// reorder, insert or remove a slot.
//
// Results are 0 for success and a negative error code otherwise, unless an
// operation says different. Strings are NUL-terminated UTF-16. Paths,
// passwords and buffers stay owned by the caller; the engine fills buffers
// that the caller has sized.
#pragma once

#include <cstdint>

#if defined(ARKSTORE_BUILD)
#define ARKSTORE_EXPORT __attribute__((visibility("default")))
#else
#define ARKSTORE_EXPORT
#endif

// Error codes.
enum : int32_t {
    kArkNotFound = -1,       // no entry has the id, or a chain ends early
    kArkIoError = -2,        // read, write, size query or flush failed
    kArkNoMemory = -4,       // out of memory (also: the index is full)
    kArkTruncateSeek = -5,   // cutting a file: positioning failed
    kArkSeekError = -6,      // reading or writing: positioning failed
    kArkNotOpen = -8,        // the file is not open
    kArkIdInUse = -11,       // AddRecord: a live record has the wanted id
    kArkPathNotFound = -12,  // file or path not found
    kArkAlreadyOpen = -14,   // the file object is already open
    kArkOpenFailed = -19,    // opening or creating failed otherwise
    kArkWrongType = -20,     // the header's type id differs
    kArkEndOfFile = -25,     // a data page lies beyond the end of the file
};

// Why the last failing operation failed, where its own result cannot tell
// (MArkExtendedAccess::LastFailure). Never returned by the slots above.
enum : int32_t {
    kArkInUse = -30,     // another writer holds the database
    kArkDamaged = -31,   // the files cannot have been written by the engine
    kArkReadOnly = -32,  // a write to a database that is open read-only
    // The journal holds a copy of the index that is newer than the index
    // file by two saves or more, or a marked copy older than it: Open uses
    // neither until told which (OpenChoosing).
    kArkStaleCopy = -33,
};

// What the check after an unlock found (MArkExtendedAccess::GetCheckReport).
enum : uint32_t {
    // A journal that is not whole by its checksum or not this database's: it
    // was not used, and is kept as "<path>.tmp.<YYYYMMDD-HHMMSS>.bak".
    kArkProblemJournalSetAside = 1u << 0,
    // The key fields of the header do not match their checksum (a refused
    // password may then be the file's fault, not the password's).
    kArkProblemKeyFields = 1u << 1,
    // Chains that leave the data file, share blocks or end before their
    // record does: those records cannot be read.
    kArkProblemStructure = 1u << 2,
    // The integrity code does not match: the files were changed outside the
    // engine (or damaged in a way the structure does not show).
    kArkProblemIntegrity = 1u << 3,
    // The index file's key fields failed their checksum and were taken from
    // the journal's copy (the mirror of the index), which is whole and the
    // same database's: nothing is lost, and the index file is written anew.
    kArkProblemKeyFieldsRepaired = 1u << 4,
    // The index file was missing, cut short or unreadable, and was rebuilt
    // from the journal's whole mirror of it: nothing is lost; the unusable
    // file is kept as "<path>.ind.<YYYYMMDD-HHMMSS>.bak".
    kArkProblemIndexRebuilt = 1u << 5,
    // Format 3: records whose tag does not match their content (changed
    // outside the engine); GetUnverifiedRecords lists them.
    kArkProblemUnverified = 1u << 6,
};

// The findings that the engine repairs itself when it settles: the database
// stays writable with only these.
inline constexpr uint32_t kArkProblemsRepaired =
    kArkProblemJournalSetAside | kArkProblemKeyFieldsRepaired | kArkProblemIndexRebuilt;

struct ArkCheckReport {
    uint32_t problems;          // kArkProblem* bits; 0 when all is well
    int32_t liveRecords;        // live records in the index
    int32_t unreadableRecords;  // live records that cannot be read whole
    int64_t unreadableBytes;    // their lengths, summed
};

// Record times, changes of deleted records, purging and empty copies.
// Reached through MArkDatabase::GetChangeAccess; has no destructor slot.
class MArkChangeAccess {
public:
    // Modification time of the entry with the id (deleted or not); 0 if none.
    virtual uint32_t GetRecordTime(uint32_t id) = 0;
    // Like FindRecords over every entry, deleted ones included, matching the
    // entry's flags instead of its kind. Always 0.
    virtual int32_t FindRecordsByFlags(uint32_t* ids, int32_t* count, uint16_t value, uint16_t mask,
                                       int32_t mode) = 0;
    virtual int32_t GetRecordFlags(uint32_t id, uint16_t* flags) = 0;
    // Empties the database; the password and id counter stay.
    virtual int32_t PurgeAll() = 0;
    // Writes an empty database with this one's header at path: the copy
    // shares this database's salt, key blob and so its data key.
    virtual int32_t CreateEmptyCopy(const char16_t* path) = 0;

protected:
    ~MArkChangeAccess() = default;
};

// Operations added after the first interface: key schemes and re-keying, the
// cost of new keys, the record clock and failure reasons. Reached through
// MArkDatabase::GetExtendedAccess; has no destructor slot. New operations are
// appended here; slots are never reordered or removed.
class MArkExtendedAccess {
public:
    // The Argon2id cost of the key wraps this object makes from now on
    // (SetPassword, ChangePassword, Rekey): passes 1..8, memory 8 KiB to
    // 1 GiB, else -19. The default is the build's cost; tests set a cheap one.
    virtual int32_t SetKeyCost(uint32_t passes, uint32_t memoryKiB) = 0;
    // The open database's key scheme, as its header tells (no password
    // needed): 2 current, 1 the first scheme (opens, but Rekey should upgrade
    // it), 0 no key blob or nothing open.
    virtual int32_t GetKeyScheme() = 0;
    // Gives the database a new salt, the current scheme at this object's
    // cost, a fresh data key wrapped under newPassword, and re-enciphers the
    // data file with it. Needs a database unlocked by CheckPassword. The new
    // files are written beside the old and switched in at one commit point:
    // a crash at any moment leaves a database that opens with the password
    // of before or the new one (which, after the commit, Open completes).
    // 0, or an error: before the commit nothing changed and the object works
    // on under the old key; after it the object is closed (-8 for every call
    // until the next Open), and the next Open completes the switch.
    virtual int32_t Rekey(const char16_t* newPassword) = 0;
    // Record and header times come from now(context) instead of the host's
    // local time (seconds since 1970-01-01 00:00 local time); null: the host.
    virtual void SetClock(uint32_t (*now)(void* context), void* context) = 0;
    // Why the last failing Open, Create, CheckPassword or Rekey failed when
    // its result alone does not say: kArkInUse, kArkDamaged (for a refused
    // password: the key fields are damaged), kArkNoMemory; 0 otherwise.
    virtual int32_t LastFailure() = 0;

    // Open writes nothing: the journal, a pending switch of files and the
    // traces of an unfinished re-key are dealt with by the first successful
    // CheckPassword, after it has read every record and checked the
    // structure and the integrity code. When that finds a problem (other
    // than a journal set aside) the database stays read-only: every write
    // gives kArkReadOnly and the files stay byte for byte as they were.
    //
    // What the last CheckPassword that returned 1 found (all zero before).
    virtual void GetCheckReport(ArkCheckReport* report) = 0;
    // 1 when writes are refused (a problem found, or OpenReadOnly), else 0.
    virtual int32_t IsReadOnly() = 0;
    // Like Open, for reading only: a shared lock (a writer is refused with
    // -19 and kArkInUse; other readers are not), nothing is ever written,
    // nothing upgraded.
    virtual int32_t OpenReadOnly(const char16_t* path, uint32_t typeId) = 0;
    // Writes a new database at path (its three files; they must not exist)
    // from what this unlocked database can read: the same type, name,
    // version, block size and user word; a new salt and data key under
    // password; every readable live record with its id, parent, kind and
    // time. Returns the number of records copied, or an error.
    virtual int32_t WriteReadableCopy(const char16_t* path, const char16_t* password) = 0;
    // How many more records AddRecord can take before the index is full
    // (32767 entries): entries never used plus the empty ones it reuses.
    // Rewriting a record can take one more entry for the blocks it frees, so
    // a caller that adds n records and changes others keeps a margin. 0 when
    // nothing is open.
    virtual int32_t CountFreeEntries() = 0;
    // The format of the databases this object creates from now on: 2 (the
    // default) or 3 (arkstore/FORMAT.md, Format 3); else -19.
    virtual int32_t SetFormat(int32_t format) = 0;
    // The open database's format (2 or 3), 0 when nothing is open.
    virtual int32_t GetFormat() = 0;
    // Format 3: the ids of the live records whose tag failed in the last
    // check. ids may be null to count; *count in: room, out: how many.
    virtual int32_t GetUnverifiedRecords(uint32_t* ids, int32_t* count) = 0;
    // After Open failed with kArkStaleCopy: the save counters of the index
    // file and of the journal, and their modification times (UTC).
    virtual void GetCopies(uint32_t* indexSaves, uint32_t* journalSaves, uint32_t* indexTime,
                           uint32_t* journalTime) = 0;
    // Like Open, with the copy of the index named: 1 the index file, 2 the
    // journal's copy. Nothing is written until the check after the unlock
    // has verified the chosen copy; then the other is kept as a ".bak" and
    // made the chosen one's mirror.
    virtual int32_t OpenChoosing(const char16_t* path, uint32_t typeId, int32_t copy) = 0;
    // While unlocked: BLAKE2b of message, digestLength (16..64) bytes, keyed
    // with the derivation key of the data key (arkstore/FORMAT.md), the same
    // on every copy of the database that shares its data key. Callers name
    // their purpose in the message. kArkNotOpen when locked, -19 for a
    // length out of range.
    virtual int32_t DigestWithDataKey(const void* message, int32_t length, uint8_t* digest,
                                      int32_t digestLength) = 0;
    // Gives up the entries of deleted records whose deletion the caller keeps
    // elsewhere (the model's deletions record): each becomes a free-chain
    // holder (id 0; its chain, zeroed like every freed chain, is taken by a
    // later write), or an empty entry that AddRecord takes again when it has
    // no chain, and the id no longer answers. All or nothing, saved at once
    // (inside a batch: at its end). kArkNotFound (nothing released) when an
    // id names no entry or a live record; -19 for a count below 0 or null
    // ids with a count.
    virtual int32_t ReleaseEntries(const uint32_t* ids, int32_t count) = 0;
    // Format 3: the open database's save counter (how many saves it has
    // committed); 0 in format 2 and when nothing is open. A copy restored
    // from a backup answers a lower count than the copy it was taken from
    // has since reached.
    virtual uint32_t GetSaveCounter() = 0;
    // Format 3: records of these kinds are verified when first read instead
    // of by the check after the unlock, which then deciphers only their tags
    // (still in the integrity code): an unlock need not decipher records the
    // caller seldom reads. Replaces the earlier list (count 0: none);
    // before CheckPassword. A deferred record whose tag fails when read is
    // read as it is, added to GetUnverifiedRecords and the check report
    // (kArkProblemUnverified), and the database turns read-only, as if the
    // check had found it. -19 for a count below 0 or null kinds with a count.
    virtual int32_t DeferVerification(const uint16_t* kinds, int32_t count) = 0;
    // Verifies every deferred record not read yet (a full check): 0, or how
    // many failed (each reported as above); kArkNotOpen when locked.
    virtual int32_t VerifyDeferredRecords() = 0;
    // A hint before a database is written whole (a new one filled from
    // another): about `records` records of `bytes` bytes in all are coming.
    // The page cache is sized for them (up to its bound), so that the pages
    // written stay clear in memory for the reads that follow and are
    // enciphered once, at the save. 0, or an error (kArkNoMemory: the cache
    // is then sized as usual); kArkNotOpen when nothing is open, -19 for a
    // count or size below 0.
    virtual int32_t ExpectRecords(int32_t records, int64_t bytes) = 0;
    // The caller renamed every file of this open database (index, journal,
    // data file) to path's names while it held them (a database written
    // beside another and switched into its place): takes path's lock, held
    // for writing (-19 and kArkInUse when another object holds it), and
    // works under path's names from now on; the old names' lock is let go.
    // Nothing of the database is read or written, and on an error nothing
    // changed. kArkNotOpen when nothing is open for writing, -19 inside a
    // batch.
    virtual int32_t Relocate(const char16_t* path) = 0;

protected:
    ~MArkExtendedAccess() = default;
};

class MArkDatabase {
public:
    // Closes the files without saving anything; every completed operation
    // has already saved its change. Changes of an unfinished batch are lost.
    virtual ~MArkDatabase() = default;

    virtual int32_t Initialize() = 0;
    // path is the full file name without extension (at most 251 characters;
    // a longer one gives -19). The database is held for writing by this
    // object alone (through the lock file "<path>.lck"): a second writer
    // (another process or object) gets -19. An index file that is missing,
    // cut short or unreadable is loaded from the journal's whole mirror of
    // it when there is one (kArkProblemIndexRebuilt); otherwise a damaged
    // index is refused (missing: -12; shorter than its entry count: -25; an
    // impossible header: -19). A switch of files that a Rekey committed is
    // completed first. Records can be read after CheckPassword.
    virtual int32_t Open(const char16_t* path, uint32_t typeId) = 0;
    // Creates (or empties) the three files with mode 0600. name holds at most
    // 31 characters and blockSize must exceed 4 (else -19).
    virtual int32_t Create(const char16_t* path, uint32_t typeId, const char16_t* name,
                           uint16_t version, int16_t blockSize) = 0;

    virtual int32_t HasPassword() = 0;
    // Re-wraps the data key; -1 and nothing written when oldPassword does not
    // open the database. Records stay readable under the new password.
    virtual int32_t ChangePassword(const char16_t* oldPassword, const char16_t* newPassword) = 0;
    // Makes a new data key; meant for a new, empty database.
    virtual int32_t SetPassword(const char16_t* password) = 0;
    // 1 when the password opens the database (the data key is installed), else 0.
    // A refusal is a wrong password only when LastFailure tells 0: with
    // kArkNoMemory the key stretch could not get its memory, with kArkDamaged
    // the key fields are damaged. While the index file's key fields and the
    // journal's differ, a refused password is tried under both.
    virtual int32_t CheckPassword(const char16_t* password) = 0;

    // Valid while the object lives.
    virtual const char16_t* GetName() = 0;
    virtual int16_t GetPayloadSize() = 0;
    virtual uint16_t GetReservedWord() = 0;
    virtual uint16_t GetUserWord() = 0;
    virtual uint32_t GetCreationTime() = 0;
    virtual uint32_t GetModificationTime() = 0;
    virtual uint32_t GetReservedLong() = 0;
    virtual int32_t SetUserWord(uint16_t value) = 0;

    // Between BeginBatch and EndBatch the index is saved once, at EndBatch.
    // A batch that fails before its commit (EndBatch failing, or the object
    // closed or opened again before EndBatch) leaves the files byte for byte
    // as they were at BeginBatch and its changes are forgotten.
    virtual void BeginBatch() = 0;
    virtual int32_t EndBatch() = 0;

    // Record operations. Id 0 is never a record id (-1). The getters answer
    // for deleted records too.
    //
    // parent 0xFFFFFFFF matches any parent. ids may be null to only count.
    // mode 0: (kind & mask) == value; mode 1: (kind & value & mask) != 0.
    virtual int32_t FindRecords(uint32_t parent, uint32_t* ids, int32_t* count, uint16_t value,
                                uint16_t mask, int32_t mode) = 0;
    virtual int32_t GetRecordSize(uint32_t id, int32_t* length) = 0;
    virtual int32_t GetRecordParent(uint32_t id, uint32_t* parent) = 0;
    // buffer must hold GetRecordSize bytes.
    virtual int32_t ReadRecord(uint32_t id, void* buffer) = 0;
    // All or nothing, also across a crash or power loss: on any error the
    // record keeps its old bytes (a record that had none is left deleted).
    virtual int32_t WriteRecord(uint32_t id, const void* data, int32_t length) = 0;
    // *id in: the wanted id or 0; out: the id used. -11 when a live record
    // has the wanted id, -4 when the index is full (32767 entries).
    virtual int32_t AddRecord(uint32_t parent, const void* data, int32_t length, uint32_t* id,
                              uint16_t kind) = 0;
    virtual int32_t DeleteRecord(uint32_t id, int32_t cascade) = 0;
    virtual int32_t SetRecordParent(uint32_t id, uint32_t parent) = 0;
    virtual int32_t SetRecordKind(uint32_t id, uint16_t kind) = 0;
    virtual int32_t GetRecordKind(uint32_t id, uint16_t* kind) = 0;
    virtual MArkChangeAccess* GetChangeAccess() = 0;
    virtual MArkExtendedAccess* GetExtendedAccess() = 0;
};

// Creates a database object, or returns null when memory runs out. The caller
// owns it and ends it with delete.
extern "C" ARKSTORE_EXPORT MArkDatabase* ArkCreateDatabase();
