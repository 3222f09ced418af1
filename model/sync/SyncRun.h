// A sync run: this copy of the safe and the sync folder that a file-sync
// tool keeps in step with the other devices (model/SYNC.md has the rules).
// Merging reads every other device's bundle in the folder and merges them
// into the safe in one commit (merge::WriteMerged); writing puts this copy's
// own bundle there.
//
// The caller (the program for its unlocked time, zafora-cli for one
// command) holds one SyncRun per unlocked safe: it remembers the key wrap
// and what the last bundle held, so a run writes no bundle when nothing
// changed and needs the password only at the unlock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Identity.h"
#include "model/merge/Merge.h"
#include "secure/Wipe.h"

class SafeDatabase;

namespace safesync {

class BundleFolder;

// The name of the device's setting that names it to the other devices
// (a REG_SZ value under the program's settings key); unset: the host name.
inline constexpr const char16_t* kDeviceNameSetting = u"SyncDeviceName";
// The cost of the key wraps: the engine's own for its keys.
inline constexpr uint32_t kDefaultWrapPasses = 2;
inline constexpr uint32_t kDefaultWrapMemoryKiB = 256 * 1024;

// The newest bundle read from another device ("last seen").
struct LastSeen {
    Identity replica;
    std::u16string device;   // the name it gave itself
    uint64_t writtenAt = 0;  // UTC milliseconds since 1970
    uint64_t number = 0;     // its bundle number
};

// What the caller is asked during a merge. Both are asked at most once a
// run; a caller that cannot ask answers false.
class SyncAsker {
public:
    virtual ~SyncAsker() = default;
    // A bundle is sealed with a newer sync key that this copy does not hold
    // and its own password does not unwrap: the password of `device`, whose
    // key was made at changedAt (UTC ms). False: none given (its bundles
    // are skipped this time and counted as locked).
    virtual bool OtherPassword(const std::u16string& device, uint64_t changedAt,
                               secure::SecretText& password) = 0;
    // The key was unwrapped with the password OtherPassword gave: "The
    // password was changed on '<device>' on <date>. Use it here too?" True
    // changes this safe's master password to it (the key stays).
    virtual bool UseItHereToo(const std::u16string& device, uint64_t changedAt) = 0;
};

enum class SyncStatus {
    kDone,
    kNotFormat3,    // a safe of the earlier format, or without a meta record: nothing to sync by
    kNoReplica,     // the safe was unlocked without its replica file (SetReplicaFileAtUnlock)
    kReadOnly,      // the safe is damaged and read-only
    kDamagedSafe,   // the safe's own records cannot all be read (merge::LoadResult::kDamaged)
    kFolderFailed,  // the folder cannot be listed (nothing was done), or our bundle (or the
                    // replica file before it) cannot be written: our old bundle stays (in
                    // Sync, the merge before it stands)
    kNoKeyWrap,     // the run needs our password and none was given: our bundle needs the
                    // key wrapped under it (the first bundle after a key change, without
                    // the unlock's)
    kLargeMerge,    // what came in is too much to merge in one batch, and the new safe that
                    // takes it instead is written under our password, not given: nothing was
                    // merged (merge::WriteMerged), the next unlock does it
    kSafeFailed,    // the safe refused a write: nothing of the run was saved, and the safe
                    // has been closed (the engine forgets an unfinished batch); unlock again
};

struct SyncReport {
    merge::MergeReport merge;        // what the merged bundles changed here
    std::vector<LastSeen> lastSeen;  // per other device, in order of replica
    size_t merged = 0;               // bundles merged
    size_t notNewer = 0;             // skipped: number not above the last merged of their replica
    size_t otherLineage = 0;         // skipped: bundles of another safe
    size_t damaged = 0;              // skipped: cut, altered, or not a bundle
    size_t locked = 0;               // skipped: sealed with a key this copy could not unwrap
    bool replicaRenewed = false;     // another device shared our replica: we took a new one
    bool keyAdopted = false;         // a newer sync key of another device is ours now
    bool passwordChanged = false;    // UseItHereToo said yes and the password was changed
    bool written = false;            // our bundle was written
    uint64_t bundleNumber = 0;       // its number, when written
};

class SyncRun {
public:
    // safe: unlocked, its folders loaded (the meta record read), unlocked
    // with SetReplicaFileAtUnlock(true). Both outlive the run.
    SyncRun(SafeDatabase& safe, BundleFolder& folder);
    ~SyncRun();
    SyncRun(const SyncRun&) = delete;
    SyncRun& operator=(const SyncRun&) = delete;

    // The name shown to the other devices (bundles::FitDeviceName makes it
    // one a bundle carries).
    void SetDeviceName(std::u16string name) { deviceName_ = std::move(name); }
    // The clock the bundle's written-at comes from (UTC ms); unset: the host's.
    void SetClock(std::function<uint64_t()> utcMillis) { clock_ = std::move(utcMillis); }
    // The Argon2id cost of the key wraps this run makes (kDefaultWrapPasses,
    // kDefaultWrapMemoryKiB unless set; tests set a cheap one).
    void SetWrapCost(uint32_t passes, uint32_t memoryKiB);

    // Merges every other bundle of the folder into the safe, in one commit
    // with the raised bundle numbers and an adopted key (at the unlock, and
    // when the folder changed): one batch, or a new safe switched in when
    // the batch would not fit the index, which needs ourPassword. ourPassword: the password just
    // typed (the unlock's run), else null; it is used for this call only. asker may be null
    // (nothing is asked). Whatever the status, report holds what was found; on a status other than
    // kDone nothing was written to the safe. After kDone with report.merged > 0 the safe's records
    // changed: the caller loads its folder list again. With ourPassword, the key's wrap that later
    // writes need is made here when no bundle of ours carries it (one stretch, at a first sync or
    // after a key change).
    SyncStatus Merge(const char16_t* ourPassword, SyncAsker* asker, SyncReport& report);

    // Writes our bundle (number: the replica file's last + 1) from the
    // safe's content, then the replica file. Writes nothing (kDone,
    // report.written false) when the content, the bookkeeping of bundle
    // numbers aside, is what our last bundle in the folder holds.
    // ourPassword as for Merge: needed only when no wrap of the current key
    // under our password is at hand (kNoKeyWrap otherwise): after the
    // unlock's Merge it is, and after a password change
    // (ChangePasswordAndSyncKey) the caller writes with the new password.
    SyncStatus Write(const char16_t* ourPassword, SyncReport& report);

    // Merge, then Write (zafora-cli sync, "Sync now"): stops at the first
    // status other than kDone.
    SyncStatus Sync(const char16_t* ourPassword, SyncAsker* asker, SyncReport& report);

private:
    struct State;
    SyncStatus Check() const;
    uint64_t Now() const;

    SafeDatabase& safe_;
    BundleFolder& folder_;
    std::u16string deviceName_;
    std::function<uint64_t()> clock_;
    std::unique_ptr<State> state_;
};

}  // namespace safesync
