// The program's one handle on the engine: creates or opens the safe, passes
// passwords on, reads and writes single records, and builds the folder and
// template lists. Every operation answers true for success and false for
// failure; engine error codes stop here.
//
// Owns the engine object (deleted with the SafeDatabase or replaced by the
// next Create/Open). Folders and cards keep a pointer to the SafeDatabase,
// never to the engine object, so a re-open after a lock keeps them valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/Identity.h"
#include "model/NameOrder.h"
#include "model/SafeHealth.h"
#include "model/Stamp.h"
#include "platform/Types.h"

class Card;
struct MetaRecord;
class MArkDatabase;
class FolderList;
class RecordReader;
class TemplateList;
struct ReplicaFile;

class SafeDatabase {
public:
    static constexpr uint32_t kTypeId = 268475117;  // 0x10009AED
    static constexpr uint16_t kVersion = 1;
    static constexpr int16_t kBlockSize = 256;
    static constexpr uint16_t kKindCard = 0;
    static constexpr uint16_t kKindFolder = 1;
    static constexpr uint16_t kKindTemplate = 2;
    // Format 3 only (model/FORMAT.md); earlier builds skip them.
    static constexpr uint16_t kKindHistory = 3;
    static constexpr uint16_t kKindDeletions = 4;
    static constexpr uint16_t kKindMeta = 5;
    static constexpr uint16_t kSampleRecords = 125;
    static constexpr uint16_t kTemplateRecords = 126;
    // The index holds at most this many entries.
    static constexpr int32_t kMaxRecords = 32767;
    // The longest record the model writes: a card of 65535 fields whose names
    // and values are 255 units long, and a note of 65535 units. A longer
    // length from the engine is damage and is never allocated.
    static constexpr size_t kMaxRecordLength =
        4 + 65535u * (2 + 2 * (2 + 2 * 255)) + 4 + 2 * 65535u;

    using EngineFactory = std::function<MArkDatabase*()>;
    using ModuleSource = std::function<HMODULE()>;
    // The device's UTC seconds since 1970-01-01 00:00 UTC.
    using Clock = std::function<int64_t()>;

    // factory makes each engine object (empty: the engine library's own).
    explicit SafeDatabase(EngineFactory factory = {});
    SafeDatabase(const SafeDatabase&) = delete;
    SafeDatabase& operator=(const SafeDatabase&) = delete;
    virtual ~SafeDatabase();

    // path: the safe's device path without extension (the program folder
    // followed by "\Safe"); it resolves inside the device folder.
    // The safe's index file path + ".ind" exists, or a journal that may hold
    // its copy (path + ".tmp", at least a header long); opens nothing.
    static bool Exists(const char16_t* path);
    bool Create(const char16_t* path);
    // False when the safe cannot be opened; LastFailure() tells why.
    bool Open(const char16_t* path);
    // Like Open, for reading only (a shared lock): nothing is ever written or
    // upgraded, and a writer holding the safe makes it fail with kInUse.
    bool OpenReadOnly(const char16_t* path);
    // Ends the engine object: its keys and buffers are wiped and its files
    // closed. Every operation fails until the next Open.
    void Close();
    // Sets the password of a safe just created; a safe of the current format
    // gets its meta record (a new lineage and sync key) at once.
    bool SetPassword(const char16_t* password);
    // False for a wrong password and when nothing is open (LastFailure()
    // tells a wrong password from damaged key fields). The right password
    // also upgrades a safe of the first key scheme to the current one (a
    // fresh salt and data key, the data re-enciphered) unless the safe is
    // read-only; a failed upgrade leaves the safe as it was and opened.
    bool CheckPassword(const char16_t* password);
    // Whether the right password also upgrades a safe of the earlier format
    // (2) to the current one (3), unless the safe is read-only: the program
    // does, zafora-cli does not (its write commands refuse such a safe).
    void SetUpgradeAtUnlock(bool upgrade) { upgradeAtUnlock_ = upgrade; }
    // Whether the right password also takes this copy's replica identity from
    // the replica file beside the safe (model/ReplicaFile.h), writing a new
    // one when it is missing, damaged or newer than the safe (a restored
    // backup): the program does, so that its stamps name one copy across
    // runs. Format 3 only, never at a read-only open. Otherwise every
    // SafeDatabase stamps under a random replica of its own.
    void SetReplicaFileAtUnlock(bool keep) { replicaFileAtUnlock_ = keep; }
    // Why the last failed Open or CheckPassword failed; kNone after a success.
    SafeFailure LastFailure() const { return failure_; }

    // What the engine's check after the last unlock and the last LoadFolders
    // and LoadTemplates found.
    SafeDamage Damage() const;
    // History records are verified when first read (the unlock deciphers
    // only their tags); this verifies every one not read yet, as a full
    // check does. False when one fails: Damage() then names it, and the
    // safe is read-only.
    bool VerifyEverything();
    // The engine refuses every write (it found damage): the program shows
    // what it could read and changes nothing.
    bool IsReadOnly() const;
    // Whether the damage has been told to the user in this run (once per run).
    bool DamageTold() const { return damageTold_; }
    void SetDamageTold() { damageTold_ = true; }
    // Writes a new safe from what the unlocked safe can read, under password,
    // beside the old one (RepairedSafePath), sets the old files aside with
    // the ".bak" naming, puts the new ones in their place and opens them:
    // records keep their ids, so the folder list stays valid. False when the
    // copy could not be written (the old safe then stays open as it was) or
    // the switch failed (the next start completes it).
    // In format 3, cards whose record did not verify (changed outside the
    // program) are not blessed by the copy: they are filed into the folder
    // notVerifiedFolder (made when no folder has that name; null: left
    // where they are), so the user sees what to check.
    bool Repair(const char16_t* password, const char16_t* notVerifiedFolder = nullptr);
    // Replaces the unlocked safe by a new one written whole beside it: makes
    // a safe of the current format at `beside` under password (its meta
    // record new with it), lets fill write its records in one batch (fill
    // overwrites that meta record as it needs), then sets this safe's files
    // aside with `suffix` and moves the new ones in (SwitchToRepairedSafe).
    // The engine object that wrote them goes on as this safe's, under the
    // switched names, with what it wrote still in memory (nothing is read
    // back); when it cannot, the switched files are opened and unlocked as
    // the next start would. The new safe's save counter goes into the
    // replica file first, so that the switch is not taken for a restored
    // backup. Until the switch begins nothing of this safe changes: false
    // with the safe still open as it was when fill or the new safe's write
    // failed (the new files are deleted); false with the safe open as far
    // as it could be, or closed, when the switch failed (the next start
    // completes it, FinishRepairSwitch). A switch counts as a change.
    // Records keep the ids they have here (fill adds them with
    // AddRecordWithId); the new safe hands out ids from a random base of its
    // own, which may be this one's: when a kept id clashes with one the new
    // safe gave already (its meta record's, or one fill added first), a
    // fresh safe is drawn and fill runs again, at most three times in all.
    bool SwitchToNewSafe(const std::u16string& beside, const char16_t* password,
                         const char16_t* suffix,
                         const std::function<bool(SafeDatabase& successor)>& fill);
    // Format 3: whether the record's tag failed in the check after the last
    // unlock (its content was changed outside the program). The program
    // shows such a card marked, read-only like the rest of the safe.
    bool IsUnverified(uint32_t id) const;
    // Format 3: the ids of every record whose tag failed in that check.
    std::vector<uint32_t> UnverifiedRecords() const;
    // A fresh salt and data key under newPassword, the data re-enciphered:
    // an old copy of the index no longer opens the data file. False (and the
    // old password still valid) when oldPassword is wrong or the change
    // failed before it was committed.
    bool ChangePassword(const char16_t* oldPassword, const char16_t* newPassword);
    // Re-keys the unlocked safe under newPassword without the old one: for a
    // password the user proved otherwise (it unwrapped the lineage's sync
    // key, which another device wrapped under it). False (and the old
    // password still valid) when the change failed before its commit.
    bool AdoptPassword(const char16_t* newPassword);

    // Fills reader with the record's bytes; false for a missing or empty
    // record and for a length beyond kMaxRecordLength or the data file's size.
    bool ReadRecord(uint32_t id, RecordReader& reader);
    bool AddRecord(const void* data, size_t length, uint32_t parent, uint16_t kind, uint32_t& id);
    // Adds a record under the id given (0: a new one; out: the id used), as
    // a safe written by SwitchToNewSafe keeps the ids of the one it
    // replaces; false for an id in use (a clash: see SwitchToNewSafe).
    bool AddRecordWithId(const void* data, size_t length, uint32_t parent, uint16_t kind,
                         uint32_t& id);
    bool WriteRecord(const void* data, size_t length, uint32_t id);
    bool DeleteRecord(uint32_t id, bool cascade);
    bool SetParent(uint32_t id, uint32_t parent);
    // Gives up the index entries of records deleted for good (their
    // deletion kept in the deletions record), so that they do not fill the
    // index: format 3; false in format 2, for a live id, or when refused.
    bool ReleaseEntries(const std::vector<uint32_t>& ids);
    // Changes between the outermost BeginBatch and its EndBatch are saved at
    // once (one commit); inner pairs nest. EndBatch of the outermost pair is
    // false when the commit failed (the safe then stays as it was before
    // the batch, as the engine promises).
    void BeginBatch();
    bool EndBatch();
    // How many of the four changes above were asked of this object, done or
    // refused: a copy made of the folders' texts is stale once it moved.
    uint64_t Changes() const { return changes_; }

    // Builds list from the safe: folders, then each folder's cards, sorted.
    // Records that fail to load, cards whose folder is missing and records
    // of unknown kinds stay in the safe untouched and are left out of the
    // list; Damage() counts them.
    bool LoadFolders(FolderList& list);
    // Folders and cards marked deleted (format 3) at the last LoadFolders:
    // kept as records, not in the list.
    int32_t DeletedObjects() const { return deletedObjects_; }
    // Reads every folder and stored card of list again from its record, into
    // the same objects (their order and every pointer to them stay): the
    // texts after a lock scrubbed them; and the meta record (Meta()), which
    // the safe opened anew has not read. False when a record could not be
    // read or loaded (that object stays empty; the others are read).
    bool ReloadFolders(FolderList& list);
    // Templates stored in the safe, then the built-in ones of resourceId.
    bool LoadTemplates(uint16_t resourceId, TemplateList* list);
    bool LoadCustomTemplates(TemplateList& list);
    // Fills a new safe with the sample folders and cards of resourceId.
    bool SeedSamples(uint16_t resourceId);

    // Where the card template resources are looked up first (the current
    // language module); unset or null: only the program's own resources.
    void SetModuleSource(ModuleSource source) { moduleSource_ = std::move(source); }
    HMODULE LanguageModule() const { return moduleSource_ ? moduleSource_() : nullptr; }

    // Where record and header times come from: the device's clock rather
    // than the host's. A safe of format 3 (open, or being made by Create)
    // gets them in UTC, one of format 2 in the device's local time (counted
    // as if it were UTC), as its files store them. Applies to the engine
    // objects made from now on; unset: the engine's own (host) clock.
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // How folders and cards are sorted for the user, and templates by the
    // screens that offer them (empty: case-insensitively). Refusing a
    // duplicate folder name does not use it.
    void SetNameOrder(NameOrder order) { nameOrder_ = std::move(order); }
    const NameOrder& Order() const { return nameOrder_; }

    // The open safe's format: 2 or 3 (model/FORMAT.md), 0 when nothing is open.
    int Format() const;
    // The format an object of `safe` is stored in: the safe's, or 3 for an
    // object in no open safe (a new card not yet added, a copy for a screen).
    static int StoredFormatOf(const SafeDatabase* safe) {
        const int format = safe ? safe->Format() : 0;
        return format != 0 ? format : 3;
    }
    // The format Create makes: 3 (the default) or 2; the engine refuses any
    // other, and then every Create and Open fails. Applies to the engine
    // objects made from now on.
    void SetCreateFormat(int format) { createFormat_ = format; }

    // A new stamp for a change made on this copy (model/Stamp.h); every
    // stamp loaded from the safe orders before it.
    Stamp NewStamp() { return stampClock_.Next(); }
    StampClock& Stamps() { return stampClock_; }
    // The safe's meta record (format 3): its lineage, sync key and what the
    // merges have seen. Read by LoadFolders; null before, and in format 2.
    const MetaRecord* Meta() const { return meta_.get(); }
    // Makes this safe a copy of the safe of lineage (an export of it brought
    // into this empty safe); false when there is no meta record or the write
    // failed.
    bool AdoptLineage(const Identity& lineage);
    // Applies change to a copy of the meta record and writes it (inside the
    // caller's batch, if any); the record in memory takes the change only
    // when the write succeeded. False without a meta record (format 2).
    bool ChangeMeta(const std::function<void(MetaRecord&)>& change);
    // Every live record's id, in the engine's order (deleted and unshown
    // records too): for code that works on the records themselves.
    bool ListRecords(std::vector<uint32_t>& ids);
    // The meta record, found by the index's kinds; false when the records
    // cannot be listed.
    bool ReloadMeta();

    // The replica file's state as this copy keeps it (the save counter aside,
    // which is the engine's when the file is written): null unless the
    // unlock took it from the replica file (SetReplicaFileAtUnlock).
    const ReplicaFile* ReplicaState() const;
    // The engine's count of this safe's saves (format 3; 0 otherwise): it
    // moves with every change written.
    uint32_t SaveCounter() const;
    // Takes state (its replica identity too) and writes the replica file at
    // once; false when the file could not be written (the state is taken all
    // the same) or no replica file was taken at the unlock.
    bool SetReplicaState(const ReplicaFile& state);

    // This copy's replica identity; its first 4 bytes tag the stamps it makes.
    void SetReplica(const Identity& replica);
    const Identity& Replica() const { return replica_; }

    // The device path the safe was created or opened at (empty: none yet).
    const std::u16string& DevicePath() const { return devicePath_; }

    // The engine object, or null; owned by this object.
    MArkDatabase* Engine() const { return engine_; }

private:
    // The meta record among ids (of kinds): the first that reads.
    void LoadMeta(const std::vector<uint32_t>& ids, const std::vector<uint16_t>& kinds);
    // The engine's clock: clock_'s time in the unit of the safe's format.
    static uint32_t ClockNow(void* context);
    bool NewEngine();
    void NoteOpenFailure(int32_t result);
    // The longest record length that can be real (kMaxRecordLength, and no
    // more than the data file holds).
    size_t RecordLengthLimit() const;
    void GiveBuiltInTraits(size_t index, Card& entry) const;
    // Counts a record that is not shown.
    void CountUnshown(uint32_t id);
    // Re-keys the unlocked safe under password; after a failure the safe is
    // open again under whichever of password and fallback opens it.
    bool Rekey(const char16_t* password, const char16_t* fallback);
    bool Reopen(const char16_t* password);
    // Takes the replica identity from the replica file (SetReplicaFileAtUnlock),
    // and writes the safe's save counter into it, at the unlock and the close.
    void AdoptReplicaFile();
    // False when the file could not be written.
    bool NoteSaveCounter();
    // After a repair: files the cards of ids into the folder named name.
    bool FileUnverifiedCards(const std::vector<uint32_t>& ids, const char16_t* name);
    // The upgrade to the current format (SafeUpgrade.cpp): false when it did
    // not happen; the safe is then open as it was (or, after an interrupted
    // switch, completed at the next start).
    bool UpgradeToCurrentFormat(const char16_t* password);
    bool DerivedIdentity(const char* purpose, const uint32_t* id, Identity& out);
    // SwitchToNewSafe's new safe at beside, written by fill in one batch
    // (drawn again after an id clash); null when it could not be written
    // (its files are then gone).
    std::unique_ptr<SafeDatabase> WriteNewSafe(
        const std::u16string& beside, const char16_t* password,
        const std::function<bool(SafeDatabase& successor)>& fill);

    EngineFactory factory_;
    MArkDatabase* engine_ = nullptr;
    std::u16string hostPath_;
    std::u16string devicePath_;
    ModuleSource moduleSource_;
    Clock clock_;
    NameOrder nameOrder_;
    int createFormat_ = 3;
    int batchDepth_ = 0;
    bool upgradeAtUnlock_ = false;
    bool replicaFileAtUnlock_ = false;
    bool replicaAdopted_ = false;
    std::unique_ptr<ReplicaFile> replicaState_;
    bool upgrading_ = false;
    // AddRecordWithId met an id in use.
    bool idClash_ = false;
    bool readOnlyOpen_ = false;
    std::unique_ptr<MetaRecord> meta_;
    uint32_t metaId_ = 0;
    StampClock stampClock_;
    Identity replica_;
    SafeFailure failure_ = SafeFailure::kNone;
    uint64_t changes_ = 0;
    int32_t deletedObjects_ = 0;
    int32_t loadedRecords_ = 0;            // live records at the last LoadFolders
    std::map<uint32_t, int64_t> unshown_;  // record id → length (0 when unknown)
    bool damageTold_ = false;
};
