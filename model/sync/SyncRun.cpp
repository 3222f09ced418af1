#include "model/sync/SyncRun.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>

#include "model/MetaRecord.h"
#include "model/ReplicaFile.h"
#include "model/SafeDatabase.h"
#include "model/merge/WriteMerged.h"
#include "model/sync/Bundle.h"
#include "model/sync/BundleFolder.h"
#include "model/sync/DeviceName.h"
#include "model/sync/ImageCodec.h"
#include "model/sync/KeyWrap.h"
#include "model/sync/PayloadPipe.h"

namespace safesync {

using bundles::BundleHeader;
using bundles::KeyId;
using bundles::WrappedKey;
using Digest = ReplicaFile::Digest;

namespace {

// BLAKE2b of bytes given in pieces. A hash that failed gives a digest that
// is never a real bundle's and never "none".
class Hasher {
public:
    Hasher() {
        ok_ = sodium_init() >= 0 &&
              crypto_generichash_init(&state_, nullptr, 0, Digest{}.size()) == 0;
    }
    ~Hasher() { sodium_memzero(&state_, sizeof state_); }
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    bool Add(const uint8_t* data, size_t size) {
        ok_ = ok_ && crypto_generichash_update(&state_, data, size) == 0;
        return ok_;
    }
    std::optional<Digest> Finish() {
        Digest digest{};
        ok_ = ok_ && crypto_generichash_final(&state_, digest.data(), digest.size()) == 0;
        if (!ok_)
            return std::nullopt;
        return digest;
    }
    static Digest Failed() {
        Digest digest{};
        digest.fill(0xFF);
        return digest;
    }

private:
    crypto_generichash_state state_{};
    bool ok_ = false;
};

Digest DigestOf(const std::vector<uint8_t>& bytes) {
    Hasher hasher;
    hasher.Add(bytes.data(), bytes.size());
    return hasher.Finish().value_or(Hasher::Failed());
}

bool IsNone(const Digest& digest) {
    return digest == Digest{};
}

// What a bundle carries of the safe apart from the bookkeeping that every
// merge moves (bundle numbers, the highest clock, the last merge): a bundle
// is written again only when this changed, so that two devices do not
// answer each other's bundles for ever.
std::optional<Digest> ContentDigest(const merge::SafeImage& image) {
    MetaRecord meta = image.meta;
    meta.replicas.clear();
    meta.highestClock = 0;
    meta.lastMerge = 0;
    Hasher hasher;
    constexpr size_t kPiece = 64 * 1024;
    const bool encoded = bundles::EncodeAlongside(
        image, meta, kPiece,
        [&hasher](const uint8_t* data, size_t size, bool) { return hasher.Add(data, size); });
    if (!encoded)
        return std::nullopt;
    return hasher.Finish();
}

// The newer of two sync keys: the higher key clock, then the lower key id.
bool NewerKey(uint64_t clock, const KeyId& id, uint64_t thanClock, const KeyId& thanId) {
    return clock != thanClock ? clock > thanClock : id < thanId;
}

// A bundle of the folder whose header read and is of our lineage.
struct Found {
    std::string name;
    std::vector<uint8_t> bytes;
    BundleHeader header;
    bool clash = false;  // under our replica, not written by us
    bool ours = false;   // written by us (this or an older bundle of ours)
    bool merged = false;
};

}  // namespace

struct SyncRun::State {
    // The current key's wrap under our password (or, when our password was
    // not at hand after an adoption, the wrap the key came with).
    std::optional<WrappedKey> wrap;
    KeyId wrapKeyId{};
    uint64_t wrapKeyClock = 0;
    // The content our last bundle of this run holds.
    std::optional<Digest> written;
    // The safe's save counter when a write last found our bundle holding
    // its content: while it stands and our bundle is still the last we
    // wrote, nothing was saved since and there is nothing to write.
    std::optional<uint32_t> writtenAtSave;
    uint32_t passes = kDefaultWrapPasses;
    uint32_t memoryKiB = kDefaultWrapMemoryKiB;

    void KeepWrap(const WrappedKey& w, const KeyId& id, uint64_t clock) {
        wrap = w;
        wrapKeyId = id;
        wrapKeyClock = clock;
    }
};

SyncRun::SyncRun(SafeDatabase& safe, BundleFolder& folder)
    : safe_(safe), folder_(folder), state_(std::make_unique<State>()) {}

SyncRun::~SyncRun() = default;

void SyncRun::SetWrapCost(uint32_t passes, uint32_t memoryKiB) {
    state_->passes = passes;
    state_->memoryKiB = memoryKiB;
}

uint64_t SyncRun::Now() const {
    if (clock_)
        return clock_();
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

SyncStatus SyncRun::Check() const {
    if (safe_.Format() != 3 || !safe_.Meta() || !safe_.Meta()->syncKey.IsSet())
        return SyncStatus::kNotFormat3;
    if (safe_.IsReadOnly())
        return SyncStatus::kReadOnly;
    if (!safe_.ReplicaState())
        return SyncStatus::kNoReplica;
    return SyncStatus::kDone;
}

namespace {

// The clock of the safe's current key: the replica file's when it names
// this key, else the one our own bundle in the folder states for it, else 0
// (a key made with the safe).
uint64_t KeyClockOf(const ReplicaFile& state, const KeyId& id, const BundleHeader* ownHeader) {
    if (state.keyId == id)
        return state.keyClock;
    if (ownHeader && ownHeader->replica == state.replica && ownHeader->keyId == id)
        return ownHeader->keyClock;
    return 0;
}

SyncStatus LoadOwnImage(SafeDatabase& safe, merge::SafeImage& image) {
    switch (merge::LoadImage(safe, image)) {
        case merge::LoadResult::kLoaded:
            return SyncStatus::kDone;
        case merge::LoadResult::kNotFormat3:
        case merge::LoadResult::kNoMeta:
            return SyncStatus::kNotFormat3;
        default:
            return SyncStatus::kDamagedSafe;
    }
}

}  // namespace

SyncStatus SyncRun::Merge(const char16_t* ourPassword, SyncAsker* asker, SyncReport& report) {
    report = SyncReport{};
    if (const SyncStatus status = Check(); status != SyncStatus::kDone)
        return status;
    // A merge may rewrite the safe through new files, whose save counter is
    // not this one's.
    state_->writtenAtSave.reset();
    ReplicaFile state = *safe_.ReplicaState();
    const Identity us = state.replica;
    const MetaRecord& meta = *safe_.Meta();
    const KeyId ourId = bundles::KeyIdOf(meta.syncKey);

    std::vector<std::string> names;
    if (!folder_.List(names))
        return SyncStatus::kFolderFailed;
    std::sort(names.begin(), names.end());

    // Every bundle of this safe in the folder, by its header.
    std::vector<Found> found;
    for (const std::string& name : names) {
        if (!BundleNameReplica(name))
            continue;
        Found f;
        f.name = name;
        if (!folder_.Read(name, f.bytes))
            continue;  // gone since the listing, or being written
        std::optional<BundleHeader> header =
            bundles::ReadBundleHeader(f.bytes.data(), f.bytes.size());
        if (!header) {
            ++report.damaged;
            continue;
        }
        if (header->lineage != meta.lineage) {
            ++report.otherLineage;
            continue;
        }
        f.header = std::move(*header);
        found.push_back(std::move(f));
    }
    const BundleHeader* ownHeader = nullptr;
    for (const Found& f : found)
        if (f.name == BundleName(us) && f.header.replica == us)
            ownHeader = &f.header;
    const uint64_t ourClock = KeyClockOf(state, ourId, ownHeader);

    // Ours, older bundles of ours, and bundles under our replica that we did
    // not write (a copied device folder, a restored backup).
    for (Found& f : found) {
        if (f.header.replica != us)
            continue;
        // Only the last bundle we wrote is known for ours by its digest: an
        // older one of ours, put back by a sync tool, looks like another
        // device's, and costs a new replica identity (never a lost bundle).
        // A file of the first version knows no digest: only a number beyond
        // ours gives another device away.
        const uint64_t number = f.header.number;
        f.ours = IsNone(state.bundleDigest)
                     ? number <= state.lastBundle
                     : number == state.lastBundle && DigestOf(f.bytes) == state.bundleDigest;
        f.clash = !f.ours;
    }

    // The bundles to merge: newer than the last merged of their replica,
    // each content once.
    std::vector<Found*> wanted;
    std::set<Digest> seen;
    for (Found& f : found) {
        if (f.header.replica == us && !f.clash)
            continue;
        if (!f.clash && f.header.number <= meta.LastBundle(f.header.replica)) {
            ++report.notNewer;
            continue;
        }
        if (seen.insert(DigestOf(f.bytes)).second)
            wanted.push_back(&f);
    }

    // Last seen: per other replica, its newest bundle.
    std::map<Identity, LastSeen> lastSeen;
    for (const Found& f : found) {
        if (f.header.replica == us)
            continue;
        LastSeen& seenOne = lastSeen[f.header.replica];
        if (f.header.number >= seenOne.number)
            seenOne = {f.header.replica, f.header.device, f.header.writtenAt, f.header.number};
    }
    for (const auto& [replica, one] : lastSeen)
        report.lastSeen.push_back(one);

    // The keys: ours, and every other one a password we know unwraps.
    struct KeyFound {
        SyncKey key;
        uint64_t clock = 0;
        WrappedKey wrap;         // the wrap it came with
        uint64_t wrapClock = 0;  // the key clock that wrap is bound to
        bool byOther = false;    // unwrapped with the password the asker gave
        std::u16string device;   // whose bundle named it
    };
    std::map<KeyId, KeyFound> keys;
    {
        KeyFound own;
        own.key = meta.syncKey;
        own.clock = ourClock;
        keys.emplace(ourId, std::move(own));
    }
    // Other keys, newest first by the clock their bundles claim.
    std::map<KeyId, uint64_t> claimed;
    for (const Found* f : wanted)
        if (f->header.keyId != ourId)
            claimed[f->header.keyId] = std::max(claimed[f->header.keyId], f->header.keyClock);
    std::vector<std::pair<KeyId, uint64_t>> foreign(claimed.begin(), claimed.end());
    std::sort(foreign.begin(), foreign.end(), [](const auto& a, const auto& b) {
        return NewerKey(a.second, a.first, b.second, b.first);
    });
    secure::SecretText other;
    bool asked = false;
    for (const auto& entry : foreign) {
        // A plain reference, not a structured binding: the lambdas below take
        // it, which clang 14 refuses for a binding.
        const KeyId& id = entry.first;
        const uint64_t clock = entry.second;
        // Each writer of that key wrapped it under its own password.
        std::vector<const BundleHeader*> wraps;
        for (const Found* f : wanted)
            if (f->header.keyId == id &&
                std::none_of(wraps.begin(), wraps.end(),
                             [&](const BundleHeader* h) { return h->wrap == f->header.wrap; }))
                wraps.push_back(&f->header);
        auto tryPassword = [&](const char16_t* password, bool byOther) {
            for (const BundleHeader* h : wraps)
                if (std::optional<SyncKey> key =
                        bundles::UnwrapKey(h->wrap, id, h->keyClock, password)) {
                    keys[id] = KeyFound{std::move(*key), h->keyClock, h->wrap,
                                        h->keyClock,     byOther,     h->device};
                    return true;
                }
            return false;
        };
        if (ourPassword && tryPassword(ourPassword, false))
            continue;
        if (!other.empty() && tryPassword(other.c_str(), true))
            continue;
        // Only a newer key is worth the question: an older one's device
        // takes ours.
        if (asker && !asked && NewerKey(clock, id, ourClock, ourId)) {
            asked = true;
            secure::SecretText given;
            if (asker->OtherPassword(wraps.front()->device, clock >> 16, given) && !given.empty() &&
                tryPassword(given.c_str(), true))
                other = std::move(given);
        }
    }

    // Open and merge; nothing of a bundle that does not open whole. A bundle
    // that opens proves the key clock its header states.
    std::optional<merge::SafeImage> theirs;
    std::vector<std::pair<Identity, uint64_t>> mergedNumbers;
    bool clashOpened = false;
    for (Found* f : wanted) {
        const auto key = keys.find(f->header.keyId);
        if (key == keys.end()) {
            ++report.locked;
            continue;
        }
        merge::SafeImage image;
        if (bundles::OpenBundle(f->bytes.data(), f->bytes.size(), key->second.key, &image) !=
                bundles::OpenResult::kOpened ||
            image.meta.lineage != meta.lineage) {
            ++report.damaged;
            continue;
        }
        key->second.clock = std::max(key->second.clock, f->header.keyClock);
        f->merged = true;
        ++report.merged;
        clashOpened = clashOpened || f->clash;
        mergedNumbers.emplace_back(f->header.replica, f->header.number);
        theirs = theirs ? merge::Merge(*theirs, image).image : std::move(image);
    }
    const bool ourClockLearnt = keys.at(ourId).clock != state.keyClock || state.keyId != ourId;

    // The newest key we hold is ours from now on.
    KeyId newestId = ourId;
    for (const auto& [id, key] : keys)
        if (NewerKey(key.clock, id, keys.at(newestId).clock, newestId))
            newestId = id;
    const bool adopt = newestId != ourId;

    if (theirs || adopt) {
        merge::SafeImage ours;
        if (const SyncStatus status = LoadOwnImage(safe_, ours); status != SyncStatus::kDone)
            return status;
        merge::MergeResult result;
        if (theirs)
            result = merge::Merge(ours, *theirs);
        // One commit: the merge, the raised bundle numbers and an adopted key.
        merge::WriteOptions options;
        options.password = ourPassword;
        options.alsoMeta = [&](MetaRecord& m) {
            for (const auto& [replica, number] : mergedNumbers)
                m.MergedBundle(replica, number);
            if (adopt)
                m.syncKey = keys.at(newestId).key;
        };
        switch (merge::WriteMerged(safe_, ours, theirs ? result.image : ours, options)) {
            case merge::WriteResult::kWritten:
            case merge::WriteResult::kSwitched:
                break;
            case merge::WriteResult::kNeedsPassword:
                return SyncStatus::kLargeMerge;
            case merge::WriteResult::kFailed:
                // The safe is closed: the engine forgot the unfinished batch.
                return SyncStatus::kSafeFailed;
        }
        if (theirs)
            report.merge = std::move(result.report);
    }

    // Our own conflict copies that are dealt with.
    for (const Found& f : found)
        if (IsConflictCopy(f.name) && BundleNameReplica(f.name) == us && (f.merged || f.ours))
            (void)folder_.Remove(f.name);

    if (clashOpened) {
        state.replica = Identity::Random();
        state.lastBundle = 0;
        state.bundleDigest = Digest{};
        report.replicaRenewed = true;
        state_->written.reset();
        state_->writtenAtSave.reset();
    }
    if (adopt) {
        const KeyFound& key = keys.at(newestId);
        state.keyId = newestId;
        state.keyClock = key.clock;
        report.keyAdopted = true;
        const uint64_t changedAt = key.clock >> 16;
        if (key.byOther && asker && asker->UseItHereToo(key.device, changedAt) &&
            safe_.AdoptPassword(other.c_str())) {
            report.passwordChanged = true;
            state_->KeepWrap(key.wrap, newestId, key.wrapClock);
        } else if (!key.byOther) {
            // Unwrapped with our own password: its wrap serves our bundles.
            state_->KeepWrap(key.wrap, newestId, key.wrapClock);
        } else if (ourPassword) {
            if (std::optional<WrappedKey> wrap = bundles::WrapKey(
                    key.key, newestId, key.clock, ourPassword, state_->passes, state_->memoryKiB))
                state_->KeepWrap(*wrap, newestId, key.clock);
        } else {
            // Our password is not at hand: our bundles carry the key as it
            // came, until the next unlock wraps it under ours.
            state_->KeepWrap(key.wrap, newestId, key.wrapClock);
        }
    }
    if (!adopt && ourClockLearnt) {
        state.keyId = ourId;
        state.keyClock = keys.at(ourId).clock;
    }
    if (clashOpened || adopt || ourClockLearnt)
        (void)safe_.SetReplicaState(state);

    // Our password is at hand only now: the writes to come (at the lock,
    // without it) need our key wrapped under it, unless our last bundle
    // carries that wrap already (a first sync, or a key made here since).
    if (ourPassword && !adopt) {
        const uint64_t clock = keys.at(ourId).clock;
        bool atHand = state_->wrap && state_->wrapKeyId == ourId && state_->wrapKeyClock == clock;
        for (const Found& f : found)
            atHand = atHand || (!clashOpened && f.ours && f.name == BundleName(us) &&
                                f.header.keyId == ourId && f.header.keyClock == clock);
        if (!atHand)
            if (std::optional<WrappedKey> wrap = bundles::WrapKey(
                    meta.syncKey, ourId, clock, ourPassword, state_->passes, state_->memoryKiB))
                state_->KeepWrap(*wrap, ourId, clock);
    }
    return SyncStatus::kDone;
}

SyncStatus SyncRun::Write(const char16_t* ourPassword, SyncReport& report) {
    report.written = false;
    report.bundleNumber = 0;
    if (const SyncStatus status = Check(); status != SyncStatus::kDone)
        return status;
    ReplicaFile state = *safe_.ReplicaState();
    const MetaRecord& meta = *safe_.Meta();
    const KeyId id = bundles::KeyIdOf(meta.syncKey);
    const std::string name = BundleName(state.replica);

    // Our bundle as the folder holds it now.
    std::vector<uint8_t> current;
    std::optional<BundleHeader> own;
    if (folder_.Read(name, current)) {
        own = bundles::ReadBundleHeader(current.data(), current.size());
        if (own && (own->replica != state.replica || own->lineage != meta.lineage))
            own.reset();
    }
    const bool ownIsLast = own && !IsNone(state.bundleDigest) && own->number == state.lastBundle &&
                           DigestOf(current) == state.bundleDigest;
    const uint64_t clock = KeyClockOf(state, id, own ? &*own : nullptr);
    // Nothing saved since our bundle was found up to date (a lock, the quiet
    // time after an edit that was undone, a Sync now): the safe need not be
    // read again.
    if (ownIsLast && own->keyId == id && state_->writtenAtSave &&
        *state_->writtenAtSave == safe_.SaveCounter())
        return SyncStatus::kDone;

    merge::SafeImage image;
    if (const SyncStatus status = LoadOwnImage(safe_, image); status != SyncStatus::kDone)
        return status;
    const std::optional<Digest> content = ContentDigest(image);
    if (!content)
        return SyncStatus::kDamagedSafe;
    // What our last bundle holds: known from this run, else read back from it.
    if (ownIsLast && !state_->written && own->keyId == id) {
        merge::SafeImage last;
        if (bundles::OpenBundle(current.data(), current.size(), meta.syncKey, &last) ==
            bundles::OpenResult::kOpened) {
            last.meta.lineage = meta.lineage;
            state_->written = ContentDigest(last);
        }
    }
    if (ownIsLast && state_->written == content && own->keyId == id) {
        state_->writtenAtSave = safe_.SaveCounter();
        return SyncStatus::kDone;
    }

    // The key under our password: made once, then reused (our last bundle
    // carries it across runs).
    if (!(state_->wrap && state_->wrapKeyId == id && state_->wrapKeyClock == clock)) {
        state_->wrap.reset();
        if (ownIsLast && own->keyId == id && own->keyClock == clock)
            state_->KeepWrap(own->wrap, id, clock);
        else if (ourPassword)
            if (std::optional<WrappedKey> wrap = bundles::WrapKey(
                    meta.syncKey, id, clock, ourPassword, state_->passes, state_->memoryKiB))
                state_->KeepWrap(*wrap, id, clock);
        if (!state_->wrap)
            return SyncStatus::kNoKeyWrap;
    }

    BundleHeader header;
    header.lineage = meta.lineage;
    header.replica = state.replica;
    header.number = state.lastBundle + 1;
    header.writtenAt = Now();
    header.keyId = id;
    header.keyClock = clock;
    header.wrap = *state_->wrap;
    header.device = bundles::FitDeviceName(deviceName_);
    // The replica file first: a bundle number, once seen in the folder, is
    // never handed out again (a crash between the two costs at most a new
    // replica identity at the next merge). The bundle's digest is known
    // once it is written, before it is renamed into place.
    const ReplicaFile before = state;
    Hasher hasher;
    bool stored = true, noted = false;
    bool sealed = true;
    const bool written = folder_.Write(
        name,
        [&](const BundleFolder::Sink& sink) {
            sealed = bundles::SealBundleTo(header, meta.syncKey, image,
                                           [&](const uint8_t* data, size_t size) {
                                               stored = hasher.Add(data, size) && sink(data, size);
                                               return stored;
                                           });
            return sealed;
        },
        [&] {
            state.lastBundle = header.number;
            state.bundleDigest = hasher.Finish().value_or(Hasher::Failed());
            state.keyId = id;
            state.keyClock = clock;
            noted = true;
            return safe_.SetReplicaState(state);
        });
    if (!written) {
        // Nobody saw that bundle (the write renames last): the file goes
        // back to our old one, which would otherwise look like another
        // device's under our replica at the next merge.
        if (noted)
            (void)safe_.SetReplicaState(before);
        return sealed || !stored ? SyncStatus::kFolderFailed : SyncStatus::kDamagedSafe;
    }
    state_->written = content;
    state_->writtenAtSave = safe_.SaveCounter();
    report.written = true;
    report.bundleNumber = header.number;
    return SyncStatus::kDone;
}

SyncStatus SyncRun::Sync(const char16_t* ourPassword, SyncAsker* asker, SyncReport& report) {
    const SyncStatus status = Merge(ourPassword, asker, report);
    if (status != SyncStatus::kDone)
        return status;
    // A password the merge adopted is ours now, and the old one no more.
    return Write(report.passwordChanged ? nullptr : ourPassword, report);
}

}  // namespace safesync
