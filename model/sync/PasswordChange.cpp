#include "model/sync/PasswordChange.h"

#include <algorithm>

#include "model/MetaRecord.h"
#include "model/ReplicaFile.h"
#include "model/SafeDatabase.h"
#include "model/sync/KeyWrap.h"

namespace safesync {

bool ChangePasswordAndSyncKey(SafeDatabase& safe, const char16_t* oldPassword,
                              const char16_t* newPassword) {
    if (!safe.ChangePassword(oldPassword, newPassword))
        return false;
    if (safe.Format() != 3 || !safe.Meta())
        return true;
    SyncKey key;
    const uint64_t clock = safe.NewStamp().clock;
    const bool rotated = key.Generate() && safe.ChangeMeta([&](MetaRecord& meta) {
        meta.syncKey = key;
        meta.highestClock = std::max(meta.highestClock, clock);
    });
    if (const ReplicaFile* current = safe.ReplicaState()) {
        ReplicaFile state = *current;
        if (rotated) {
            state.keyId = bundles::KeyIdOf(key);
            state.keyClock = clock;
        } else {
            state.bundleDigest = ReplicaFile::Digest{};
        }
        (void)safe.SetReplicaState(state);
    }
    return true;
}

}  // namespace safesync
