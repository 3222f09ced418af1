/*
 * Wraps an Arkstore engine object as the safe. It creates, opens and unlocks the store, passes
 * record reads and writes on to the engine, and turns engine codes into SafeFailure values. Every
 * open builds a fresh engine through NewEngine, which resets the batch depth and the clock hook
 * for that engine. Close and the destructor first record the save counter in the replica file
 * while the engine still exists. For format 3, unlocking can re-key, upgrade a format 2 safe, and
 * adopt the replica identity kept in the replica file, whose first four bytes also tag stamps
 * through stampClock_.
 */
#include "model/SafeDatabase.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "arkstore/Arkstore.h"
#include "model/MetaRecord.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/ReplicaFile.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/TimeZone.h"

SafeDatabase::SafeDatabase(EngineFactory factory) : factory_(std::move(factory)) {
    // An empty factory falls back to the library's own creator, so factory_ is set from here on.
    if (!factory_)
        factory_ = &ArkCreateDatabase;
    // A copy without a replica file of its own yet still tags its stamps
    // apart from every other copy's.
    SetReplica(Identity::Random());
}

void SafeDatabase::SetReplica(const Identity& replica) {
    replica_ = replica;
    // The first four identity bytes, read little-endian, form the 32-bit replica number: the bytes
    // 01 02 03 04 give 0x04030201.
    stampClock_.SetReplica(static_cast<uint32_t>(replica.bytes[0]) |
                           static_cast<uint32_t>(replica.bytes[1]) << 8 |
                           static_cast<uint32_t>(replica.bytes[2]) << 16 |
                           static_cast<uint32_t>(replica.bytes[3]) << 24);
}

SafeDatabase::~SafeDatabase() {
    // Runs while engine_ still exists, because the save counter is read from it.
    NoteSaveCounter();
    meta_.reset();
    delete engine_;
}

namespace {

// The engine works on host files; the safe's path is a device path.
std::u16string HostPath(const char16_t* path) {
    return platform::FromUtf8(platform::DeviceToHostPath(path));
}

}  // namespace

uint32_t SafeDatabase::ClockNow(void* context) {
    const auto* safe = static_cast<const SafeDatabase*>(context);
    const int64_t utc = safe->clock_();
    // Nothing is open while Create writes the header.
    const int format = safe->Format() != 0 ? safe->Format() : safe->createFormat_;
    // Format 3 stores UTC seconds and every other format stores local time. The result is clamped
    // to the uint32 range, so a negative time gives 0.
    const int64_t seconds = format == 3 ? utc : platform::UtcToLocalSeconds(utc);
    return seconds < 0 ? 0 : seconds > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(seconds);
}

bool SafeDatabase::Exists(const char16_t* path) {
    if (!path)
        return false;
    const std::string host = platform::DeviceToHostPath(path);
    struct stat info {};
    // An .ind entry counts whatever its type.
    if (stat((host + ".ind").c_str(), &info) == 0)
        return true;
    // The journal's copy of the index can stand in for a lost index file: the
    // engine rebuilds it (an empty journal, as earlier builds kept it at
    // rest, holds no copy). Anything smaller than an index header is none.
    return stat((host + ".tmp").c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size >= 240;
}

bool SafeDatabase::NewEngine() {
    batchDepth_ = 0;  // an unfinished batch ends with its engine object
    // The old engine is deleted before the new one is made, and engine_ is left null if the
    // factory fails.
    delete engine_;
    engine_ = factory_ ? factory_() : nullptr;
    if (!engine_) {
        failure_ = SafeFailure::kNoMemory;  // the factory's only failure
        return false;
    }
    const int32_t result = engine_->Initialize();
    if (result != 0) {
        NoteOpenFailure(result);
        return false;
    }
    MArkExtendedAccess* extended = engine_->GetExtendedAccess();
    // Format 2 needs no SetFormat call, while any other createFormat_ must be accepted by the
    // extension. Without an extension, the requested format is not applied.
    if (extended && createFormat_ != 2 && extended->SetFormat(createFormat_) != 0) {
        failure_ = SafeFailure::kOther;
        return false;
    }
    // The clock lives in this object, which outlives each engine object.
    if (clock_ && extended)
        extended->SetClock(&ClockNow, this);
    return true;
}

void SafeDatabase::NoteOpenFailure(int32_t result) {
    MArkExtendedAccess* extended = engine_ ? engine_->GetExtendedAccess() : nullptr;
    const int32_t reason = extended ? extended->LastFailure() : 0;
    // Order matters: in-use wins over every other cause, and at each step the engine's own reason
    // is checked alongside the result code.
    if (reason == kArkInUse)
        failure_ = SafeFailure::kInUse;
    else if (reason == kArkNoMemory || result == kArkNoMemory)
        failure_ = SafeFailure::kNoMemory;
    else if (reason == kArkDamaged || result == kArkEndOfFile || result == kArkWrongType)
        failure_ = SafeFailure::kDamaged;
    else if (result == kArkPathNotFound)
        failure_ = SafeFailure::kMissingFiles;
    else
        failure_ = SafeFailure::kOther;
}

bool SafeDatabase::Create(const char16_t* path) {
    // failure_ is set to kOther first, so every early return below reports kOther unless a later
    // step changes it.
    failure_ = SafeFailure::kOther;
    if (!path || !NewEngine())
        return false;
    hostPath_ = HostPath(path);
    devicePath_ = path;
    const int32_t result =
        engine_->Create(hostPath_.c_str(), kTypeId, u"Safe", kVersion, kBlockSize);
    if (result != 0) {
        NoteOpenFailure(result);
        return false;
    }
    failure_ = SafeFailure::kNone;
    return true;
}

bool SafeDatabase::Open(const char16_t* path) {
    failure_ = SafeFailure::kOther;
    // readOnlyOpen_ is set before any step can fail, so it always reflects the last open
    // attempted.
    readOnlyOpen_ = false;
    if (!path || !NewEngine())
        return false;
    hostPath_ = HostPath(path);
    devicePath_ = path;
    const int32_t result = engine_->Open(hostPath_.c_str(), kTypeId);
    if (result != 0) {
        NoteOpenFailure(result);
        return false;
    }
    failure_ = SafeFailure::kNone;
    return true;
}

bool SafeDatabase::OpenReadOnly(const char16_t* path) {
    failure_ = SafeFailure::kOther;
    readOnlyOpen_ = true;
    if (!path || !NewEngine())
        return false;
    MArkExtendedAccess* extended = engine_->GetExtendedAccess();
    // Read-only opening exists only on the extension; without one, failure_ stays kOther.
    if (!extended)
        return false;
    hostPath_ = HostPath(path);
    devicePath_ = path;
    const int32_t result = extended->OpenReadOnly(hostPath_.c_str(), kTypeId);
    if (result != 0) {
        NoteOpenFailure(result);
        return false;
    }
    failure_ = SafeFailure::kNone;
    return true;
}

void SafeDatabase::Close() {
    // The save counter is written out before engine_ is deleted. The flags are then cleared, so
    // nothing refers to the old safe's replica or batch.
    NoteSaveCounter();
    replicaAdopted_ = false;
    batchDepth_ = 0;
    meta_.reset();
    metaId_ = 0;
    delete engine_;
    engine_ = nullptr;
}

bool SafeDatabase::SetPassword(const char16_t* password) {
    if (!engine_ || engine_->SetPassword(password) != 0)
        return false;
    // Formats other than 3 keep no meta record.
    if (Format() != 3)
        return true;
    // Made once, with the safe: every copy of it shares this lineage.
    std::optional<MetaRecord> meta = MetaRecord::New();
    RecordWriter writer;
    uint32_t id = 0;
    // The meta record is added with parent 0. meta_ and metaId_ are set only once it is stored.
    if (!meta || !meta->Write(writer) ||
        !AddRecord(writer.Data(), writer.Length(), 0, kKindMeta, id))
        return false;
    meta_ = std::make_unique<MetaRecord>(std::move(*meta));
    metaId_ = id;
    return true;
}

bool SafeDatabase::Reopen(const char16_t* password) {
    return NewEngine() && engine_->Open(hostPath_.c_str(), kTypeId) == 0 &&
           engine_->CheckPassword(password) > 0;
}

bool SafeDatabase::Rekey(const char16_t* password, const char16_t* fallback) {
    // Every caller here already has an extension: ChangePassword and AdoptPassword check for one,
    // and CheckPassword calls this only when it has one.
    MArkExtendedAccess* extended = engine_->GetExtendedAccess();
    if (extended->Rekey(password) == 0)
        return true;
    // Before its commit point a failed re-key leaves the engine open under the
    // old key; after it the engine is closed and the next open completes the
    // switch to the new one.
    if (extended->GetKeyScheme() != 0)
        return false;
    // The new password is tried first and then the fallback. The call reports false either way,
    // because the re-key itself failed.
    if (!Reopen(password))
        Reopen(fallback);
    return false;
}

bool SafeDatabase::CheckPassword(const char16_t* password) {
    if (!engine_) {
        failure_ = SafeFailure::kOther;
        return false;
    }
    MArkExtendedAccess* extended = engine_->GetExtendedAccess();
    // History is read when the user opens it, or a merge, an export or a
    // sync does: the unlock leaves verifying it to then, instead of
    // deciphering five times the bytes of the cards.
    if (extended) {
        // Only history records are deferred; VerifyEverything checks them later.
        const uint16_t deferred[] = {kKindHistory};
        extended->DeferVerification(deferred, 1);
    }
    if (engine_->CheckPassword(password) <= 0) {
        const int32_t reason = extended ? extended->LastFailure() : 0;
        // With no extension, or for any other reason, a failed check counts as a wrong password.
        failure_ = reason == kArkDamaged    ? SafeFailure::kDamaged
                   : reason == kArkNoMemory ? SafeFailure::kNoMemory
                                            : SafeFailure::kWrongPassword;
        return false;
    }
    failure_ = SafeFailure::kNone;
    // A damaged safe is never upgraded: the files stay as they are.
    if (extended && extended->GetKeyScheme() == 1 && !IsReadOnly())
        Rekey(password, password);
    // upgrading_ stops a nested unlock during UpgradeToCurrentFormat from starting a second
    // upgrade or adopting the replica file.
    if (engine_ && upgradeAtUnlock_ && !upgrading_ && !readOnlyOpen_ && Format() == 2 &&
        !IsReadOnly()) {
        upgrading_ = true;
        UpgradeToCurrentFormat(password);
        upgrading_ = false;
    }
    if (engine_ && replicaFileAtUnlock_ && !upgrading_)
        AdoptReplicaFile();
    // Rekey and the upgrade can rebuild the engine, and engine_ is left null if that fails, so the
    // result reports whether an engine is still there.
    return engine_ != nullptr;
}

void SafeDatabase::AdoptReplicaFile() {
    MArkExtendedAccess* extended = engine_->GetExtendedAccess();
    // Only a format 3 safe that was opened for writing, is not read-only and has a known device
    // path gets a replica file.
    if (!extended || readOnlyOpen_ || Format() != 3 || IsReadOnly() || devicePath_.empty())
        return;
    bool renewed = false;
    // The file is checked against the safe's current save counter, and NoteSaveCounter below
    // writes the result back at once.
    const ReplicaFile replica = ReplicaForSafe(devicePath_, extended->GetSaveCounter(), &renewed);
    SetReplica(replica.replica);
    replicaAdopted_ = true;
    replicaState_ = std::make_unique<ReplicaFile>(replica);
    NoteSaveCounter();
}

bool SafeDatabase::NoteSaveCounter() {
    MArkExtendedAccess* extended = engine_ ? engine_->GetExtendedAccess() : nullptr;
    if (!replicaAdopted_ || !replicaState_ || !extended || Format() != 3 || IsReadOnly())
        return false;
    // The file remembers how far this copy had saved: a backup of the safe
    // put back later is older than that, and takes a new identity. A file
    // that cannot be written costs only a new identity next time.
    ReplicaFile replica = *replicaState_;
    replica.replica = replica_;
    replica.saveCounter = extended->GetSaveCounter();
    const std::u16string file = ReplicaFilePath(devicePath_);
    // Compares with what is on disk first, so an unchanged state costs one read and no write.
    return ReadReplicaFile(file) == replica || WriteReplicaFile(file, replica);
}

uint32_t SafeDatabase::SaveCounter() const {
    MArkExtendedAccess* extended = engine_ ? engine_->GetExtendedAccess() : nullptr;
    return extended && Format() == 3 ? extended->GetSaveCounter() : 0;
}

const ReplicaFile* SafeDatabase::ReplicaState() const {
    // Returns nothing before adoption, even when replicaState_ still holds an earlier state.
    return replicaAdopted_ ? replicaState_.get() : nullptr;
}

bool SafeDatabase::SetReplicaState(const ReplicaFile& state) {
    if (!replicaAdopted_ || !replicaState_)
        return false;
    *replicaState_ = state;
    // The state's identity also becomes the stamp tag, and the result is written to the replica
    // file.
    SetReplica(state.replica);
    return NoteSaveCounter();
}

bool SafeDatabase::ReleaseEntries(const std::vector<uint32_t>& ids) {
    MArkExtendedAccess* extended = engine_ ? engine_->GetExtendedAccess() : nullptr;
    if (!extended || Format() != 3 || ids.size() > static_cast<size_t>(INT32_MAX))
        return false;
    // Counted as a change before the engine is called, even for an empty list, which succeeds
    // without a call.
    ++changes_;
    return ids.empty() ||
           extended->ReleaseEntries(ids.data(), static_cast<int32_t>(ids.size())) == 0;
}

std::vector<uint32_t> SafeDatabase::UnverifiedRecords() const {
    MArkExtendedAccess* extended = engine_ ? engine_->GetExtendedAccess() : nullptr;
    int32_t count = 0;
    // Two calls: the first, with no buffer, gets the count and the second fills the ids. The
    // vector is then cut to the count the second call reports.
    if (!extended || Format() != 3 || extended->GetUnverifiedRecords(nullptr, &count) != 0 ||
        count <= 0)
        return {};
    std::vector<uint32_t> ids(static_cast<size_t>(count));
    if (extended->GetUnverifiedRecords(ids.data(), &count) != 0)
        return {};
    ids.resize(static_cast<size_t>(std::max(count, 0)));
    return ids;
}

bool SafeDatabase::IsUnverified(uint32_t id) const {
    const std::vector<uint32_t> ids = UnverifiedRecords();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

int SafeDatabase::Format() const {
    if (!engine_)
        return 0;
    // An engine without the extension interface knows only format 2.
    MArkExtendedAccess* extended = engine_->GetExtendedAccess();
    return extended ? extended->GetFormat() : 2;
}

bool SafeDatabase::AdoptLineage(const Identity& lineage) {
    return ChangeMeta([&](MetaRecord& meta) { meta.lineage = lineage; });
}

bool SafeDatabase::ChangeMeta(const std::function<void(MetaRecord&)>& change) {
    if (!meta_ || metaId_ == 0)
        return false;
    // Works on a copy, and meta_ changes only after the changed record is stored, so a failed
    // write leaves memory and the store in agreement.
    MetaRecord changed = *meta_;
    change(changed);
    RecordWriter writer;
    if (!changed.Write(writer) || !WriteRecord(writer.Data(), writer.Length(), metaId_))
        return false;
    *meta_ = std::move(changed);
    return true;
}

bool SafeDatabase::IsReadOnly() const {
    MArkExtendedAccess* extended = engine_ ? engine_->GetExtendedAccess() : nullptr;
    return extended && extended->IsReadOnly() != 0;
}

bool SafeDatabase::VerifyEverything() {
    MArkExtendedAccess* extended = engine_ ? engine_->GetExtendedAccess() : nullptr;
    // Without an extension nothing was deferred, so there is nothing left to verify.
    return !extended || extended->VerifyDeferredRecords() == 0;
}

SafeDamage SafeDatabase::Damage() const {
    SafeDamage damage;
    // This object's own counts are the defaults. The engine's report replaces liveRecords only
    // when its value is positive, and negative unreadable counts are read as 0.
    damage.liveRecords = loadedRecords_;
    damage.unshownRecords = static_cast<int32_t>(unshown_.size());
    for (const auto& [id, length] : unshown_)
        damage.unshownBytes += length;
    MArkExtendedAccess* extended = engine_ ? engine_->GetExtendedAccess() : nullptr;
    if (!extended)
        return damage;
    ArkCheckReport report{};
    extended->GetCheckReport(&report);
    damage.problems = report.problems;
    if (report.liveRecords > 0)
        damage.liveRecords = report.liveRecords;
    damage.unreadableRecords = report.unreadableRecords > 0 ? report.unreadableRecords : 0;
    damage.unreadableBytes = report.unreadableBytes > 0 ? report.unreadableBytes : 0;
    damage.readOnly = extended->IsReadOnly() != 0;
    return damage;
}

bool SafeDatabase::ChangePassword(const char16_t* oldPassword, const char16_t* newPassword) {
    if (!engine_ || IsReadOnly())
        return false;
    MArkExtendedAccess* extended = engine_->GetExtendedAccess();
    // An engine without the extension changes the password itself. With one, the old password is
    // checked here and the switch goes through Rekey, with the old password as fallback.
    if (!extended)
        return engine_->ChangePassword(oldPassword, newPassword) == 0;
    if (!oldPassword || !newPassword || engine_->CheckPassword(oldPassword) <= 0)
        return false;
    return Rekey(newPassword, oldPassword);
}

bool SafeDatabase::AdoptPassword(const char16_t* newPassword) {
    if (!engine_ || IsReadOnly() || !newPassword || !engine_->GetExtendedAccess())
        return false;
    // The new password is its own fallback, so a failed reopen is tried twice with it.
    return Rekey(newPassword, newPassword);
}

size_t SafeDatabase::RecordLengthLimit() const {
    // A record's blocks lie inside the data file, so no record is longer.
    struct stat info {};
    const std::string data = platform::ToUtf8(hostPath_) + ".dat";
    // hostPath_ is empty before any open. In that case, or when stat fails, or when the .dat file
    // is at least kMaxRecordLength bytes, the fixed limit applies.
    if (!hostPath_.empty() && stat(data.c_str(), &info) == 0 && info.st_size >= 0 &&
        static_cast<uint64_t>(info.st_size) < kMaxRecordLength)
        return static_cast<size_t>(info.st_size);
    return kMaxRecordLength;
}

bool SafeDatabase::ReadRecord(uint32_t id, RecordReader& reader) {
    if (!engine_)
        return false;
    int32_t length = 0;
    // Rejects a zero or negative size as well as one longer than the data file.
    if (engine_->GetRecordSize(id, &length) != 0 || length <= 0 ||
        static_cast<size_t>(length) > RecordLengthLimit())
        return false;
    try {
        // Reads into a fresh reader and moves it into reader only on success, so a failed read
        // leaves the caller's reader unchanged; an allocation failure is caught here.
        RecordReader filled(static_cast<size_t>(length));
        if (engine_->ReadRecord(id, filled.Data()) != 0)
            return false;
        reader = std::move(filled);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool SafeDatabase::AddRecord(const void* data, size_t length, uint32_t parent, uint16_t kind,
                             uint32_t& id) {
    uint32_t wanted = 0;
    if (!AddRecordWithId(data, length, parent, kind, wanted))
        return false;
    id = wanted;
    return true;
}

bool SafeDatabase::WriteRecord(const void* data, size_t length, uint32_t id) {
    // changes_ counts every attempt, including ones that fail or find no engine. Lengths above
    // INT32_MAX cannot be passed to the engine and fail.
    ++changes_;
    return engine_ && length <= INT32_MAX &&
           engine_->WriteRecord(id, data, static_cast<int32_t>(length)) == 0;
}

bool SafeDatabase::DeleteRecord(uint32_t id, bool cascade) {
    ++changes_;
    return engine_ && engine_->DeleteRecord(id, cascade ? 1 : 0) == 0;
}

bool SafeDatabase::SetParent(uint32_t id, uint32_t parent) {
    ++changes_;
    return engine_ && engine_->SetRecordParent(id, parent) == 0;
}

void SafeDatabase::BeginBatch() {
    // Only the outermost BeginBatch reaches the engine: going from depth 0 to 1 starts a batch,
    // while going from 1 to 2 only counts.
    if (batchDepth_++ == 0 && engine_)
        engine_->BeginBatch();
}

bool SafeDatabase::EndBatch() {
    // An unmatched EndBatch is ignored and succeeds. Only the call that brings the depth back to 0
    // ends the engine's batch.
    if (batchDepth_ == 0 || --batchDepth_ > 0)
        return true;
    return engine_ && engine_->EndBatch() == 0;
}

bool SafeDatabase::ListRecords(std::vector<uint32_t>& ids) {
    ids.clear();
    if (!engine_)
        return false;
    int32_t count = 0;
    // The first call, with no buffer, only counts. A negative count or one above kMaxRecords fails
    // before anything is allocated.
    if (engine_->FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0) != 0 || count < 0 ||
        count > kMaxRecords)
        return false;
    if (count == 0)
        return true;
    ids.resize(static_cast<size_t>(count));
    int32_t found = count;
    if (engine_->FindRecords(0xFFFFFFFF, ids.data(), &found, 0, 0, 0) != 0 || found < 0)
        return false;
    // The second call may find fewer records than were counted; the list is cut to those found.
    if (found < count)
        ids.resize(static_cast<size_t>(found));
    // An engine that reports more than it was given room for is not trusted.
    return found <= count;
}
