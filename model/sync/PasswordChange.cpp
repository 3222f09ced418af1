#include "model/sync/PasswordChange.h"

#include <algorithm>
#include <optional>

#include "model/MetaRecord.h"
#include "model/ReplicaFile.h"
#include "model/SafeDatabase.h"
#include "model/sync/KeyWrap.h"

namespace safesync {

bool ChangePasswordAndSyncKey(SafeDatabase& safe, const char16_t* oldPassword,
                              const char16_t* newPassword) {
    if (safe.Format() != 3 || !safe.Meta() || safe.IsReadOnly())
        return safe.ChangePassword(oldPassword, newPassword);
    // The key first: the re-key then enciphers the record that holds it with
    // the rest, and no moment has the new password beside a key that its
    // bundles carry wrapped under the old one.
    const SyncKey oldKey = safe.Meta()->syncKey;
    const std::optional<ReplicaFile> oldState =
        safe.ReplicaState() ? std::optional<ReplicaFile>(*safe.ReplicaState()) : std::nullopt;
    SyncKey key;
    const uint64_t clock = safe.NewStamp().clock;
    const bool rotated = key.Generate() && safe.ChangeMeta([&](MetaRecord& meta) {
        meta.syncKey = key;
        meta.highestClock = std::max(meta.highestClock, clock);
    });
    if (rotated && oldState) {
        ReplicaFile state = *oldState;
        state.keyId = bundles::KeyIdOf(key);
        state.keyClock = clock;
        (void)safe.SetReplicaState(state);
    }
    if (safe.ChangePassword(oldPassword, newPassword)) {
        if (!rotated && oldState) {
            // Our last bundle's wrap is under the old password: never reuse it.
            ReplicaFile state = *oldState;
            state.bundleDigest = ReplicaFile::Digest{};
            (void)safe.SetReplicaState(state);
        }
        return true;
    }
    // Refused (a wrong old password, or a failure before the re-key's commit):
    // the old key again, as if nothing had been asked.
    if (rotated && safe.Format() == 3 &&
        safe.ChangeMeta([&](MetaRecord& meta) { meta.syncKey = oldKey; }) && oldState)
        (void)safe.SetReplicaState(*oldState);
    return false;
}

}  // namespace safesync
