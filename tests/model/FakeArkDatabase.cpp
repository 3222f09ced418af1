/*
 * Plays the engine against a FakeStore held by reference, so every object opened on one store sees
 * the records, counters and damage switches that earlier objects left. Each mutating call first
 * passes Refused, then its fail counter, then a lookup that treats deleted records as absent.
 * Deleted records keep their entry, parent and kind until ReleaseEntries erases them.
 * WriteReadableCopy snapshots a copy and writes marker files, and a later Open of that path swaps
 * the copy in. The check report, the copy and the digest need CheckPassword or SetPassword to
 * unlock first.
 */
#include "tests/model/FakeArkDatabase.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/system/DevicePaths.h"

namespace {

std::string Host(const std::u16string& path) {
    return platform::ToUtf8(path);
}

// Reads the whole file; a missing file reads as empty and so does not match.
bool HoldsCopyMark(const std::u16string& file) {
    std::ifstream in(Host(file), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text == kFakeCopyMark;
}

}  // namespace

int32_t FakeArkDatabase::Open(const char16_t* path, uint32_t) {
    lastFailure_ = 0;
    if (store_.openResult != 0) {
        lastFailure_ = store_.openFailure;
        return store_.openResult;
    }
    if (!store_.exists)
        return kArkPathNotFound;
    // The files of a readable copy were put in place of the damaged ones.
    if (path && !store_.copyPath.empty() && HoldsCopyMark(std::u16string(path) + u".ind")) {
        // Taking over the copy also clears the damage the old safe played: the report, read-only
        // mode and unreadable records.
        store_.records = std::move(store_.copy);
        store_.copy.clear();
        store_.copyPath.clear();
        store_.report = ArkCheckReport{};
        store_.readOnly = false;
        store_.unreadable.clear();
    }
    open_ = true;
    return 0;
}

// Counts the write before fail counters and lookups run, so a call that fails afterwards still
// adds to writes.
bool FakeArkDatabase::Refused() {
    if (!store_.readOnly) {
        ++store_.writes;
        return false;
    }
    lastFailure_ = kArkReadOnly;
    return true;
}

void FakeArkDatabase::GetCheckReport(ArkCheckReport* report) {
    *report = unlocked_ ? store_.report : ArkCheckReport{};
}

// Copies only live, readable records and writes the mark into the .ind, .tmp and .dat files.
// copyPath is set only after all three succeed, so a failed write leaves nothing for Open to take
// over; returns the number of records copied.
int32_t FakeArkDatabase::WriteReadableCopy(const char16_t* path, const char16_t*) {
    if (!unlocked_ || !path)
        return kArkNotOpen;
    store_.copy.clear();
    for (const auto& [id, r] : store_.records)
        if (!r.deleted && !store_.unreadable.count(id))
            store_.copy[id] = r;
    for (const char16_t* ext : {u".ind", u".tmp", u".dat"}) {
        std::ofstream out(Host(std::u16string(path) + ext), std::ios::binary);
        out << kFakeCopyMark;
        if (!out)
            return kArkIoError;
    }
    store_.copyPath = path;
    return static_cast<int32_t>(store_.copy.size());
}

int32_t FakeArkDatabase::Create(const char16_t*, uint32_t, const char16_t*, uint16_t, int16_t) {
    const bool extended = store_.extended;
    const int32_t format = store_.format;
    // Resets everything else, including ids from 65536 and the clock from 1000, but keeps the two
    // settings a test chose before Create. With format unset, an extended fake asked for 3 creates
    // 3, and a plain one creates 2.
    store_ = FakeStore{};
    store_.exists = true;
    store_.extended = extended;
    // A test may choose the format beforehand; otherwise an extended fake
    // takes the format asked of it.
    store_.format = format != 0 ? format : extended ? createFormat_ : 2;
    open_ = true;
    return 0;
}

int32_t FakeArkDatabase::CheckPassword(const char16_t* password) {
    lastFailure_ = 0;
    if (open_ && store_.passwordFailure != 0) {
        lastFailure_ = store_.passwordFailure;
        return 0;
    }
    // Unlocks only an open safe given exactly kFakePassword; a null password leaves it locked.
    unlocked_ = open_ && password && std::u16string_view(password) == kFakePassword;
    return unlocked_ ? 1 : 0;
}

FakeRecord* FakeArkDatabase::Live(uint32_t id) {
    auto it = store_.records.find(id);
    return it == store_.records.end() || it->second.deleted ? nullptr : &it->second;
}

int32_t FakeArkDatabase::FindRecords(uint32_t parent, uint32_t* ids, int32_t* count, uint16_t value,
                                     uint16_t mask, int32_t mode) {
    int32_t n = 0;
    // On entry *count is the capacity of ids; on return it is the number found, or claimedCount
    // when a test sets one.
    const int32_t capacity = *count;
    for (const auto& [id, r] : store_.records) {
        if (r.deleted || (parent != 0xFFFFFFFF && r.parent != parent))
            continue;
        // Mode 0 needs the masked kind to equal value; any other mode needs a bit shared by kind,
        // value and mask. With kind 3, value 1 and mask 3, mode 0 fails (3 is not 1) while mode 1
        // matches (3 & 1 & 3 is 1).
        const bool match = mode == 0 ? (r.kind & mask) == value : (r.kind & value & mask) != 0;
        if (!match)
            continue;
        // Without ids every match is counted; with ids the scan stops once capacity ids are
        // stored, in ascending id order.
        if (ids) {
            if (n >= capacity)
                break;
            ids[n] = id;
        }
        ++n;
    }
    *count = store_.claimedCount >= 0 ? store_.claimedCount : n;
    return 0;
}

int32_t FakeArkDatabase::GetRecordSize(uint32_t id, int32_t* length) {
    FakeRecord* r = Live(id);
    if (!r)
        return kArkNotFound;
    auto claimed = store_.claimedLength.find(id);
    *length = claimed != store_.claimedLength.end() ? claimed->second
                                                    : static_cast<int32_t>(r->data.size());
    return 0;
}

int32_t FakeArkDatabase::GetRecordParent(uint32_t id, uint32_t* parent) {
    auto it = store_.records.find(id);  // deleted entries keep their parent
    if (it == store_.records.end())
        return kArkNotFound;
    *parent = it->second.parent;
    return 0;
}

int32_t FakeArkDatabase::ReadRecord(uint32_t id, void* buffer) {
    FakeRecord* r = Live(id);
    if (!r)
        return kArkNotFound;
    if (store_.unreadable.count(id))
        return kArkNotFound;
    // The buffer must hold the record's full size; an empty record copies nothing.
    if (!r->data.empty())
        std::memcpy(buffer, r->data.data(), r->data.size());
    return 0;
}

int32_t FakeArkDatabase::WriteRecord(uint32_t id, const void* data, int32_t length) {
    if (Refused())
        return kArkReadOnly;
    if (store_.failWrites > 0) {
        --store_.failWrites;
        return kArkIoError;
    }
    FakeRecord* r = Live(id);
    if (!r)
        return kArkNotFound;
    const auto* p = static_cast<const uint8_t*>(data);
    r->data.assign(p, p + length);
    // Times come from the store's counter, so the first change after Create gets 1001.
    r->time = ++store_.clock;
    return 0;
}

int32_t FakeArkDatabase::AddRecord(uint32_t parent, const void* data, int32_t length, uint32_t* id,
                                   uint16_t kind) {
    if (Refused())
        return kArkReadOnly;
    if (store_.failAdds > 0) {
        --store_.failAdds;
        return kArkIoError;
    }
    // An id of 0 takes the next one from nextId; an explicit id is refused only while live, so a
    // deleted entry is replaced.
    uint32_t chosen = *id;
    if (chosen == 0) {
        chosen = store_.nextId++;
    } else if (Live(chosen)) {
        return kArkIdInUse;
    }
    FakeRecord r;
    r.parent = parent;
    r.kind = kind;
    // Ids up to 0xFFFF get time 0, while ids taken from nextId start at 65536 and take a clock
    // tick.
    r.time = chosen <= 0xFFFF ? 0 : ++store_.clock;
    const auto* p = static_cast<const uint8_t*>(data);
    r.data.assign(p, p + length);
    store_.records[chosen] = std::move(r);
    *id = chosen;
    return 0;
}

int32_t FakeArkDatabase::DeleteRecord(uint32_t id, int32_t cascade) {
    if (Refused())
        return kArkReadOnly;
    if (store_.failDeletes > 0) {
        --store_.failDeletes;
        return kArkIoError;
    }
    FakeRecord* r = Live(id);
    if (!r)
        return kArkNotFound;
    r->deleted = true;
    // Cascade marks only records whose parent is id, whether deleted or not; their own children
    // stay as they are.
    if (cascade)
        for (auto& [child, c] : store_.records)
            if (c.parent == id)
                c.deleted = true;
    return 0;
}

int32_t FakeArkDatabase::ReleaseEntries(const uint32_t* ids, int32_t count) {
    if (Refused())
        return kArkReadOnly;
    // Every id is checked before any is erased, so one unknown or live id leaves the store
    // untouched.
    for (int32_t k = 0; k < count; ++k) {
        auto it = store_.records.find(ids[k]);
        if (it == store_.records.end() || !it->second.deleted)
            return kArkNotFound;
    }
    for (int32_t k = 0; k < count; ++k)
        store_.records.erase(ids[k]);
    return 0;
}

int32_t FakeArkDatabase::SetRecordParent(uint32_t id, uint32_t parent) {
    if (Refused())
        return kArkReadOnly;
    auto it = store_.records.find(id);  // deleted records keep their entry
    if (it == store_.records.end())
        return kArkNotFound;
    it->second.parent = parent;
    return 0;
}

int32_t FakeArkDatabase::SetRecordKind(uint32_t id, uint16_t kind) {
    if (Refused())
        return kArkReadOnly;
    FakeRecord* r = Live(id);
    if (!r)
        return kArkNotFound;
    r->kind = kind;
    return 0;
}

int32_t FakeArkDatabase::GetRecordKind(uint32_t id, uint16_t* kind) {
    auto it = store_.records.find(id);
    if (it == store_.records.end())
        return kArkNotFound;
    *kind = it->second.kind;
    return 0;
}

int32_t FakeArkDatabase::DigestWithDataKey(const void* message, int32_t length, uint8_t* digest,
                                           int32_t digestLength) {
    if (!unlocked_)
        return kArkNotOpen;
    // A fixed key, the same for every object and store, keeps digests reproducible across
    // re-opens.
    static constexpr uint8_t kFakeKey[32] = {7};
    crypto_generichash(digest, static_cast<size_t>(digestLength),
                       static_cast<const uint8_t*>(message), static_cast<size_t>(length), kFakeKey,
                       sizeof kFakeKey);
    return 0;
}
