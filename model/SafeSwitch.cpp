// SafeDatabase: a safe written whole beside the open one and put in its
// place by the switch of files (model/SafeFiles.h). The upgrade of the
// format and a merge too large for one batch write their safes this way.
#include <algorithm>
#include <memory>

#include "arkstore/Arkstore.h"
#include "model/ReplicaFile.h"
#include "model/SafeDatabase.h"
#include "model/SafeFiles.h"
#include "platform/system/FileApi.h"

namespace {

// A new safe's ids come from a random base, which may be the old one's: a
// kept id that the new safe gave already draws a new safe and base.
constexpr int kSwitchAttempts = 3;

void DeleteSafeFiles(const std::u16string& path) {
    for (const char16_t* ext : kSafeExtensions)
        DeleteFile((path + ext).c_str());
    DeleteFile((path + u".lck").c_str());
}

}  // namespace

bool SafeDatabase::AddRecordWithId(const void* data, size_t length, uint32_t parent, uint16_t kind,
                                   uint32_t& id) {
    ++changes_;
    if (!engine_ || length > INT32_MAX)
        return false;
    uint32_t used = id;
    const int32_t result =
        engine_->AddRecord(parent, data, static_cast<int32_t>(length), &used, kind);
    idClash_ = idClash_ || result == kArkIdInUse;
    if (result != 0)
        return false;
    id = used;
    return true;
}

std::unique_ptr<SafeDatabase> SafeDatabase::WriteNewSafe(
    const std::u16string& beside, const char16_t* password,
    const std::function<bool(SafeDatabase& successor)>& fill) {
    // The new safe holds what this one does and at most as much again
    // (identities, stamps and tags, a history record per card): its page
    // cache is sized for that, so that what it writes stays clear in memory
    // for the reads after the switch.
    int64_t records = 0, bytes = 0;
    std::vector<uint32_t> ids;
    if (ListRecords(ids)) {
        records = static_cast<int64_t>(ids.size());
        for (uint32_t id : ids) {
            int32_t length = 0;
            if (engine_->GetRecordSize(id, &length) == 0)
                bytes += length;
        }
    }
    for (int attempt = 0; attempt < kSwitchAttempts; ++attempt) {
        auto successor = std::make_unique<SafeDatabase>(factory_);
        successor->clock_ = clock_;
        successor->SetCreateFormat(3);
        bool written = false;
        if (successor->Create(beside.c_str()) && successor->SetPassword(password)) {
            if (MArkExtendedAccess* extended = successor->engine_->GetExtendedAccess())
                (void)extended->ExpectRecords(
                    static_cast<int32_t>(std::min<int64_t>(2 * records, kMaxRecords)), 2 * bytes);
            successor->BeginBatch();
            written = fill(*successor);
            written = successor->EndBatch() && written;
        }
        if (written)
            return successor;
        const bool clash = successor->idClash_;
        successor->Close();
        successor.reset();
        DeleteSafeFiles(beside);
        if (!clash)
            break;
    }
    return nullptr;
}

bool SafeDatabase::SwitchToNewSafe(const std::u16string& beside, const char16_t* password,
                                   const char16_t* suffix,
                                   const std::function<bool(SafeDatabase& successor)>& fill) {
    // A safe open for reading, or found damaged, is never replaced.
    if (!engine_ || devicePath_.empty() || !password || !fill || readOnlyOpen_ || IsReadOnly())
        return false;
    const std::u16string path = devicePath_;
    const std::u16string host = hostPath_;
    // Kept open across the switch: its files are renamed under it, and it
    // goes on under the new names with every page it wrote still in its
    // cache, where opening the switched files would read them all again.
    std::unique_ptr<SafeDatabase> successor = WriteNewSafe(beside, password, fill);
    if (!successor)
        return false;
    MArkExtendedAccess* written = successor->engine_->GetExtendedAccess();
    const uint32_t saves = written ? written->GetSaveCounter() : 0;
    // The new safe has saved fewer times than the old one: the replica file
    // must not take it for an older copy put back, which would give this
    // copy a new replica identity. Written before the switch, the lower
    // count is harmless when the old safe stays.
    const bool keepReplica = replicaAdopted_ && replicaState_;
    ReplicaFile replica = keepReplica ? *replicaState_ : ReplicaFile{};
    replica.replica = replica_;
    // The engine holds the files (and their lock) until it ends.
    Close();
    if (keepReplica) {
        replica.saveCounter = saves;
        (void)WriteReplicaFile(ReplicaFilePath(path), replica);
    }
    ++changes_;
    const bool switched =
        SwitchToRepairedSafe(path, beside, suffix) || FinishRepairSwitch(path, beside, suffix);
    if (switched && written && written->Relocate(host.c_str()) == 0) {
        engine_ = successor->engine_;
        successor->engine_ = nullptr;
        hostPath_ = host;
        devicePath_ = path;
        readOnlyOpen_ = false;
        failure_ = SafeFailure::kNone;
        // The clock's context was the successor object, which ends here.
        if (clock_)
            written->SetClock(&ClockNow, this);
        // What the unlock would do next (CheckPassword).
        if (replicaFileAtUnlock_ && !upgrading_)
            AdoptReplicaFile();
        return true;
    }
    // The files as the switch left them, opened as the next start would.
    successor.reset();
    if (!Open(path.c_str()) || !CheckPassword(password))
        return false;
    return switched;
}
