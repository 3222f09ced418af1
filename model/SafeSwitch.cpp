// SafeDatabase: a safe written whole beside the open one and put in its
// place by the switch of files (model/SafeFiles.h). The upgrade of the
// format and a merge too large for one batch write their safes this way.
#include "arkstore/Arkstore.h"
#include "model/ReplicaFile.h"
#include "model/SafeDatabase.h"
#include "model/SafeFiles.h"
#include "platform/system/FileApi.h"

bool SafeDatabase::SwitchToNewSafe(const std::u16string& beside, const char16_t* password,
                                   const char16_t* suffix,
                                   const std::function<bool(SafeDatabase& successor)>& fill) {
    // A safe open for reading, or found damaged, is never replaced.
    if (!engine_ || devicePath_.empty() || !password || !fill || readOnlyOpen_ || IsReadOnly())
        return false;
    const std::u16string path = devicePath_;
    bool written = false;
    uint32_t saves = 0;
    {
        SafeDatabase successor(factory_);
        successor.clock_ = clock_;
        successor.SetCreateFormat(3);
        if (successor.Create(beside.c_str()) && successor.SetPassword(password)) {
            successor.BeginBatch();
            written = fill(successor);
            written = successor.EndBatch() && written;
            MArkExtendedAccess* extended =
                successor.engine_ ? successor.engine_->GetExtendedAccess() : nullptr;
            saves = extended ? extended->GetSaveCounter() : 0;
        }
        successor.Close();
    }
    if (!written) {
        for (const char16_t* ext : kSafeExtensions)
            DeleteFile((beside + ext).c_str());
        DeleteFile((beside + u".lck").c_str());
        return false;
    }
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
    if (!Open(path.c_str()) || !CheckPassword(password))
        return false;
    return switched;
}
