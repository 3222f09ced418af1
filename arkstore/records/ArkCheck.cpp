// The check after an unlock, the settling of what Open deferred, and
// readable copies.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arkstore/crypto/Integrity.h"
#include "arkstore/crypto/KeyWrap.h"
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
    unverified_.clear();
    if (!deferred_.keyFieldsOk)
        report_.problems |= kArkProblemKeyFields;
    if (deferred_.keyFieldsRepaired)
        report_.problems |= kArkProblemKeyFieldsRepaired;
    if (deferred_.rebuildIndex)
        report_.problems |= kArkProblemIndexRebuilt;
    if (deferred_.setAsideJournal)
        report_.problems |= kArkProblemJournalSetAside;
    digests_.assign(static_cast<size_t>(Capacity()) * kDigestSize, 0);
    int32_t size = 0;
    if (DataSize(&size) != 0 || !BlockBuffers()) {
        report_.problems |= kArkProblemStructure;
        return;
    }
    // (block, entry) of every chain followed; sorted afterwards, two entries
    // on one block show blocks shared between chains.
    std::vector<std::pair<int32_t, int32_t>> used;
    used.reserve(static_cast<size_t>(EntryCount()) * 2);
    std::vector<bool> whole(static_cast<size_t>(EntryCount()), false);
    pendingChain_.assign(static_cast<size_t>(EntryCount()), -1);
    verifiedAt_.assign(static_cast<size_t>(EntryCount()), 0);
    const bool mapped = Format3() && dataFile_->MapStored();
    if (mapped)
        MappedPass(size, &used, &whole);
    else
        CachedPass(size, &used, &whole);
    if (dataFile_->helperCipher() != nullptr)
        dataFile_->helperCipher()->ClearKey();
    helperKeyed_ = false;
    {
        std::vector<uint32_t> ids;
        ids.reserve(static_cast<size_t>(EntryCount()));
        for (int32_t i = 0; i < EntryCount(); ++i)
            if (entries_[i].id != 0)
                ids.push_back(entries_[i].id);
        std::sort(ids.begin(), ids.end());
        idsUnique_ = std::adjacent_find(ids.begin(), ids.end()) == ids.end();
    }
    // Free chains must not reach into a live record's blocks: reusing them
    // would overwrite it. (A free chain that leaves the file is cut where it
    // does when reused, and is no problem.)
    std::vector<int32_t> chain;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        const IndexEntry& e = entries_[i];
        if (e.IsLive() && e.id != 0)
            continue;
        chain.clear();
        for (int32_t block = e.firstBlock;
             BlockInFile(block, size) &&
             std::find(chain.begin(), chain.end(), block) == chain.end();) {
            chain.push_back(block);
            used.emplace_back(block, i);
            int32_t next = -1;
            if (dataFile_->ReadForCheck(block, &next, 4) != 0)
                break;
            block = next;
        }
    }
    dataFile_->UnmapStored();
    // A block in two chains: the first live owner in index order keeps it.
    std::sort(used.begin(), used.end());
    for (size_t k = 1; k < used.size(); ++k) {
        if (used[k].first != used[k - 1].first || used[k].second == used[k - 1].second)
            continue;
        report_.problems |= kArkProblemStructure;
        const int32_t first = used[k - 1].second, second = used[k].second;
        auto live = [&](int32_t i) { return entries_[i].IsLive() && entries_[i].id != 0; };
        if (live(first) && live(second))
            whole[static_cast<size_t>(second)] = false;
    }
    for (int32_t i = 0; i < EntryCount(); ++i) {
        const IndexEntry& e = entries_[i];
        if (e.IsLive() && e.id != 0 && !whole[static_cast<size_t>(i)]) {
            ++report_.unreadableRecords;
            report_.unreadableBytes += std::max(e.length, 0);
            report_.problems |= kArkProblemStructure;
        }
    }
    if (scheme_.version == kSchemeCurrent && (report_.problems & kArkProblemStructure) == 0) {
        uint8_t code[16];
        IntegrityCode(integrityKey_.data(), header_, entries_.data(), EntryCount(), digests_.data(),
                      code);
        if (sodium_memcmp(code, header_.integrity, sizeof code) != 0 && usingOtherKeyFields_) {
            // The other copy's fields opened, but the code may vouch for the
            // copy that refused the password (a password changed through
            // the journal, the old one tried): that password is wrong.
            DatabaseHeader first = header_;
            std::memcpy(reinterpret_cast<uint8_t*>(&first) + kKeyFieldsOffset, otherKeyFields_,
                        sizeof otherKeyFields_);
            uint8_t firstCode[16];
            IntegrityCode(integrityKey_.data(), first, entries_.data(), EntryCount(),
                          digests_.data(), firstCode);
            staleKeyFields_ = sodium_memcmp(firstCode, header_.integrity, sizeof firstCode) == 0;
        }
        if (sodium_memcmp(code, header_.integrity, sizeof code) != 0)
            report_.problems |= kArkProblemIntegrity;
    }
}

// Renames file to "<file>.<YYYYMMDD-HHMMSS>.bak" (the database clock's
// time; "-1", "-2", ... before ".bak" while the name is taken), durably.
int32_t ArkDatabase::KeepAside(const std::u16string& file) {
    const std::time_t now = static_cast<std::time_t>(Now());
    std::tm t{};
    gmtime_r(&now, &t);  // Now() counts local time as if it were UTC
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, ".%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::u16string aside;
    for (int n = 0; n < 1000; ++n) {
        std::string suffix = stamp;
        if (n > 0)
            suffix += "-" + std::to_string(n);
        suffix += ".bak";
        aside = file + std::u16string(suffix.begin(), suffix.end());
        if (files_->Exists(aside.c_str()) != 1)
            break;
    }
    if (int32_t r = files_->Rename(file.c_str(), aside.c_str()))
        return r;
    return files_->FlushFolder(file.c_str());
}

// The journal that could not be used goes aside and an empty one takes its
// place.
int32_t ArkDatabase::SetJournalAside() {
    journalFile_->Close();
    if (int32_t r = KeepAside(paths_.journal))
        return r;
    return journalFile_->Create(paths_.journal.c_str());
}

// Before an index file is rebuilt from the mirror, the unusable one is kept
// (unless there is none, or it is empty); the new one is made empty.
int32_t ArkDatabase::MakeIndexFile() {
    if (!deferred_.indexMissing) {
        int32_t size = 0;
        const bool keep = indexFile_->GetSize(&size) != 0 || size > 0;
        indexFile_->Close();
        if (keep) {
            if (int32_t r = KeepAside(paths_.index))
                return r;
        }
    }
    if (int32_t r = indexFile_->Create(paths_.index.c_str()))
        return r;
    deferred_.indexMissing = false;
    return files_->FlushFolder(paths_.index.c_str());
}

// The journal made the mirror of the index file, unless it is that already
// (the index file as this object holds it, the journal the same with its
// checksum and flags bit 0 clear). An older build's empty journal, a
// replayed one and one an interrupted save left half updated are all
// written whole.
int32_t ArkDatabase::SettleMirror() {
    mirrorInSync_ = false;
    std::vector<uint8_t> expected, found;
    const int32_t size = EntryOffset(EntryCount());
    int32_t indexSize = 0, journalSize = 0;
    if (indexFile_->GetSize(&indexSize) != 0 || indexSize != size) {
        if (int32_t r = RewriteIndexFile())
            return r;
    }
    if (journalFile_->GetSize(&journalSize) == 0 && journalSize == size) {
        DatabaseHeader copy = header_;
        std::memset(copy.journalChecksum, 0, sizeof copy.journalChecksum);
        JournalChecksum(copy, entries_.data(), EntryCount(), copy.journalChecksum);
        expected.resize(static_cast<size_t>(size));
        found.resize(static_cast<size_t>(size));
        std::memcpy(expected.data(), &copy, kHeaderSize);
        std::memcpy(expected.data() + kHeaderSize, entries_.data(),
                    static_cast<size_t>(size - kHeaderSize));
        if (journalFile_->Read(0, found.data(), size) == 0 && found == expected) {
            mirrorInSync_ = true;
            return 0;
        }
    }
    return RewriteMirror();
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
    if (deferred_.rebuildIndex || deferred_.indexMissing) {
        if (int32_t r = MakeIndexFile())
            return r;
    }
    if (deferred_.replayJournal || deferred_.keyFieldsRepaired) {
        // The journal's complete copy (or its mirror, for an index file that
        // could not be used) becomes the index file, as it is; or the index
        // file gets the key fields that were taken from the mirror.
        if (int32_t r = RewriteIndexFile())
            return r;
        deferred_.replayJournal = deferred_.keyFieldsRepaired = deferred_.rebuildIndex = false;
    }
    if (deferred_.completeSwitch) {
        if (int32_t r = CompleteSwitch())
            return r;
        deferred_.completeSwitch = false;
    }
    if (int32_t r = SettleMirror())
        return r;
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
    copy->SetFormat(Format3() ? 3 : 2);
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
