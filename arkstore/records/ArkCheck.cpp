// The check after an unlock, the settling of what Open deferred, and
// readable copies.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "arkstore/crypto/Integrity.h"
#include "arkstore/records/ArkDatabase.h"
#include "arkstore/util/Utf16.h"
#include "secure/Wipe.h"

namespace ark {

void ArkDatabase::GetCheckReport(ArkCheckReport* report) {
    if (report != nullptr)
        *report = report_;
}

// Reads every live record whole and keeps its digest; follows every chain
// and notes blocks that two chains share; then compares the integrity code.
void ArkDatabase::RunCheck() {
    report_ = {};
    if (!deferred_.keyFieldsOk)
        report_.problems |= kArkProblemKeyFields;
    if (deferred_.setAsideJournal)
        report_.problems |= kArkProblemJournalSetAside;
    digests_.assign(static_cast<size_t>(capacity_) * kDigestSize, 0);
    int32_t size = 0;
    if (DataSize(&size) != 0 || !BlockBuffers()) {
        report_.problems |= kArkProblemStructure;
        return;
    }
    const int32_t payloadSize = header_.payloadSize;
    std::unordered_map<int32_t, int32_t> owner;  // block -> entry
    secure::SecureBuffer record;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        const IndexEntry& e = entries_[i];
        if (!e.IsLive() || e.id == 0)
            continue;
        ++report_.liveRecords;
        // A record can be no longer than the data file: no buffer is ever
        // sized by a length that a damaged entry claims.
        bool whole = e.length >= 0 && e.length <= size &&
                     (e.length == 0 || record.size() >= static_cast<size_t>(e.length) ||
                      record.Allocate(static_cast<size_t>(e.length)));
        int32_t block = e.firstBlock;
        int32_t copied = 0;
        do {
            if (!whole || !BlockInFile(block, size) || !owner.emplace(block, i).second) {
                whole = false;
                break;
            }
            int32_t next = -1;
            uint8_t* payload = chainBuffer_.data();
            if (ReadBlock(block, payload, &next) != 0) {
                whole = false;
                break;
            }
            const int32_t n = std::min(payloadSize, e.length - copied);
            if (n > 0)
                std::memcpy(record.data() + copied, payload, static_cast<size_t>(n));
            copied += n;
            block = next;
        } while (copied < e.length);
        chainBuffer_.Wipe();
        if (!whole) {
            ++report_.unreadableRecords;
            report_.unreadableBytes += std::max(e.length, 0);
            report_.problems |= kArkProblemStructure;
            continue;
        }
        SetDigest(i, record.data(), e.length);
        record.Wipe();
    }
    // Free chains must not reach into a live record's blocks: reusing them
    // would overwrite it. (A free chain that leaves the file is cut where it
    // does when reused, and is no problem.)
    for (int32_t i = 0; i < EntryCount(); ++i) {
        const IndexEntry& e = entries_[i];
        if (e.IsLive() && e.id != 0)
            continue;
        std::unordered_set<int32_t> seen;
        for (int32_t block = e.firstBlock; BlockInFile(block, size) && seen.insert(block).second;) {
            auto it = owner.find(block);
            if (it != owner.end() && it->second != i) {
                report_.problems |= kArkProblemStructure;
                break;
            }
            int32_t next = -1;
            if (dataFile_->Read(block, &next, 4) != 0)
                break;
            block = next;
        }
    }
    if (scheme_.version == kSchemeCurrent && (report_.problems & kArkProblemStructure) == 0) {
        uint8_t code[16];
        IntegrityCode(integrityKey_.data(), header_, entries_, EntryCount(), digests_.data(), code);
        if (sodium_memcmp(code, header_.integrity, sizeof code) != 0)
            report_.problems |= kArkProblemIntegrity;
    }
}

// The journal that could not be used goes aside as
// "<path>.tmp.<YYYYMMDD-HHMMSS>.bak" and an empty one takes its place.
int32_t ArkDatabase::SetJournalAside() {
    journalFile_->Close();
    const std::time_t now = static_cast<std::time_t>(Now());
    std::tm t{};
    gmtime_r(&now, &t);  // Now() counts local time as if it were UTC
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, ".%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::u16string aside;
    for (int n = 0; n < 1000; ++n) {
        std::string suffix = stamp;
        if (n > 0)
            suffix += "-" + std::to_string(n);
        suffix += ".bak";
        aside = paths_.journal + std::u16string(suffix.begin(), suffix.end());
        if (files_->Exists(aside.c_str()) != 1)
            break;
    }
    if (int32_t r = files_->Rename(paths_.journal.c_str(), aside.c_str()))
        return r;
    if (int32_t r = files_->FlushFolder(paths_.journal.c_str()))
        return r;
    return journalFile_->Create(paths_.journal.c_str());
}

// Does what Open deferred, now that the database has passed the check.
int32_t ArkDatabase::Settle() {
    if (deferred_.setAsideJournal) {
        if (int32_t r = SetJournalAside())
            return r;
        deferred_.setAsideJournal = false;
    } else if (deferred_.createJournal) {
        if (int32_t r = journalFile_->Create(paths_.journal.c_str()))
            return r;
    }
    deferred_.createJournal = false;
    if (deferred_.replayJournal) {
        // The journal's complete copy becomes the index file, as it is.
        if (int32_t r = indexFile_->Truncate(0))
            return r;
        if (int32_t r = WriteIndexCopy(indexFile_, false))
            return r;
        if (int32_t r = indexFile_->Flush())
            return r;
        if (int32_t r = journalFile_->Truncate(0))
            return r;
        if (int32_t r = journalFile_->Flush())
            return r;
        deferred_.replayJournal = false;
    }
    if (deferred_.completeSwitch) {
        if (int32_t r = CompleteSwitch())
            return r;
        deferred_.completeSwitch = false;
    }
    if (deferred_.removeSwitchFiles) {
        RemoveSwitchFiles();
        deferred_.removeSwitchFiles = false;
    }
    MarkDurable();
    writable_ = true;
    return 0;
}

int32_t ArkDatabase::WriteReadableCopy(const char16_t* path, const char16_t* password) {
    if (!open_ || !unlocked_ || !checked_)
        return kArkNotOpen;
    std::u16string index;
    if (!BuildPath(path, u".ind", &index))
        return kArkOpenFailed;
    if (files_->Exists(index.c_str()) == 1)
        return kArkOpenFailed;
    auto copy = std::make_unique<ArkDatabase>(files_);
    if (int32_t r = copy->Initialize())
        return r;
    copy->SetKeyCost(costPasses_, costMemoryKiB_);
    copy->SetClock(clock_, clockContext_);
    if (int32_t r = copy->Create(path, header_.typeId, header_.name, header_.version,
                                 static_cast<int16_t>(header_.payloadSize + 4))) {
        return r;
    }
    if (int32_t r = copy->SetPassword(password))
        return r;
    copy->BeginBatch();
    int32_t copied = 0;
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        const IndexEntry e = entries_[i];
        int32_t length = 0;
        if (!e.IsLive() || e.id == 0 || GetRecordSize(e.id, &length) != 0)
            continue;
        bytes.assign(static_cast<size_t>(length), 0);
        if (ReadRecord(e.id, bytes.data()) != 0)
            continue;
        uint32_t id = e.id;
        const int32_t r = copy->AddRecord(e.parent, bytes.data(), length, &id, e.kind);
        secure::Wipe(bytes.data(), bytes.size());
        if (r != 0)
            return r;
        copy->entries_[copy->FindEntry(id)].time = e.time;
        ++copied;
    }
    copy->header_.userWord = header_.userWord;
    if (int32_t r = copy->EndBatch())
        return r;
    return copied;
}

}  // namespace ark
