// The record walk of the check after the unlock: every live record's chain
// followed, its digest (format 2) or tag (format 3) taken. Two ways: through
// the page cache, every page deciphered; or over the mapped file, only the
// bytes the check needs deciphered.
#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "arkstore/crypto/Integrity.h"
#include "arkstore/records/ArkDatabase.h"
#include "secure/Wipe.h"

namespace ark {

int32_t ArkDatabase::NoteLiveRecord(int32_t i, int32_t size) {
    const IndexEntry& e = entries_[i];
    idMap_.emplace(e.id, i);  // the lowest entry of an id
    ++report_.liveRecords;
    // A record can be no longer than the data file: no buffer is ever sized
    // by a length that a damaged entry claims. Format 3: the tag follows
    // the content in the chain.
    const int32_t stored = e.length >= 0 && e.length <= size ? StoredLength(e.length) : -1;
    return stored <= size ? stored : -1;
}

void ArkDatabase::CachedPass(int32_t size, std::vector<std::pair<int32_t, int32_t>>* used,
                             std::vector<bool>* whole) {
    // Every page deciphered once, on two cores, before the walk below.
    dataFile_->Preload(helperKeyed_);
    const int32_t payloadSize = header_.payloadSize;
    std::vector<int32_t> chain;
    secure::SecureBuffer record;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        const IndexEntry& e = entries_[i];
        if (!e.IsLive() || e.id == 0)
            continue;
        const int32_t stored = NoteLiveRecord(i, size);
        bool ok = stored >= 0 && (stored == 0 || record.size() >= static_cast<size_t>(stored) ||
                                  record.Allocate(static_cast<size_t>(stored)));
        chain.clear();
        int32_t block = e.firstBlock;
        int32_t copied = 0;
        do {
            if (!ok || !BlockInFile(block, size) ||
                std::find(chain.begin(), chain.end(), block) != chain.end()) {
                ok = false;
                break;
            }
            chain.push_back(block);
            int32_t next = -1;
            uint8_t* payload = chainBuffer_.data();
            if (ReadBlock(block, payload, &next) != 0) {
                ok = false;
                break;
            }
            const int32_t n = std::min(payloadSize, stored - copied);
            if (n > 0)
                std::memcpy(record.data() + copied, payload, static_cast<size_t>(n));
            copied += n;
            block = next;
        } while (copied < stored);
        for (int32_t b : chain)
            used->emplace_back(b, i);
        if (ok && Format3()) {
            // The stored tag is the record's digest in the codes; one that
            // does not match the content names a record changed outside.
            uint8_t tag[kTagSize];
            RecordTag(recordKey_.data(), e.id, e.kind, record.data(), e.length, tag);
            if (sodium_memcmp(tag, record.data() + e.length, kTagSize) != 0) {
                unverified_.push_back(e.id);
                report_.problems |= kArkProblemUnverified;
            }
            std::memcpy(digests_.data() + kDigestSize * i, record.data() + e.length, kTagSize);
            verifiedAt_[static_cast<size_t>(i)] = dataFile_->Loads();
            (*whole)[static_cast<size_t>(i)] = true;
        } else if (ok) {
            SetDigest(i, record.data(), e.length);
            (*whole)[static_cast<size_t>(i)] = true;
        }
    }
    chainBuffer_.Wipe();
    record.Wipe();
}

namespace {

// A record the mapped pass deciphers whole: its entry, its blocks (a run of
// the flat list), and where its content and tag go.
struct WholeRecord {
    int32_t entry;
    int32_t firstBlock;  // index into the flat list of blocks
    int32_t blocks;
    size_t at;
    int32_t stored;
};

}  // namespace

void ArkDatabase::MappedPass(int32_t size, std::vector<std::pair<int32_t, int32_t>>* used,
                             std::vector<bool>* whole) {
    const int32_t payloadSize = header_.payloadSize;
    // The walk: only each block's `next` is deciphered (one cipher block).
    std::vector<int32_t> blocks;
    std::vector<WholeRecord> records;
    size_t total = 0;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        const IndexEntry& e = entries_[i];
        if (!e.IsLive() || e.id == 0)
            continue;
        const int32_t stored = NoteLiveRecord(i, size);
        bool ok = stored >= 0;
        const auto start = static_cast<int32_t>(blocks.size());
        const int32_t count = ok ? BlocksFor(stored) : 0;
        int32_t block = e.firstBlock;
        for (int32_t k = 0; ok && k < count; ++k) {
            if (!BlockInFile(block, size) ||
                std::find(blocks.begin() + start, blocks.end(), block) != blocks.end()) {
                ok = false;
                break;
            }
            blocks.push_back(block);
            int32_t next = -1;
            if (k + 1 < count && dataFile_->ReadForCheck(block, &next, 4) != 0)
                ok = false;
            block = next;
        }
        for (size_t k = static_cast<size_t>(start); k < blocks.size(); ++k)
            used->emplace_back(blocks[k], i);
        if (!ok) {
            blocks.resize(static_cast<size_t>(start));
            continue;
        }
        if (IsDeferred(e.kind)) {
            // Only the tag, for the integrity code; the content is verified
            // when it is first read.
            uint8_t* tag = digests_.data() + kDigestSize * i;
            for (int32_t at = e.length; ok && at < stored;) {
                const int32_t within = at % payloadSize;
                const int32_t n = std::min(stored - at, payloadSize - within);
                ok = dataFile_->ReadForCheck(
                         blocks[static_cast<size_t>(start + at / payloadSize)] + 4 + within,
                         tag + (at - e.length), n) == 0;
                at += n;
            }
            if (ok) {
                pendingChain_[static_cast<size_t>(i)] = e.firstBlock;
                (*whole)[static_cast<size_t>(i)] = true;
            }
            blocks.resize(static_cast<size_t>(start));
            continue;
        }
        records.push_back({i, start, count, total, stored});
        total += static_cast<size_t>(stored);
    }
    // The records it verifies now, deciphered on two cores into copies that
    // later reads take.
    uint8_t* kept = dataFile_->ReserveCopies(total);
    std::vector<uint8_t> verdict(records.size(), 0);  // 0 unreadable, 1 verified, 2 failed
    auto work = [&](CAlgorithm* c, size_t from, size_t to) {
        secure::SecureBuffer own, spare;
        if (!own.Allocate(EncryptedPageFile::kPageSize))
            return;
        for (size_t j = from; j < to; ++j) {
            const WholeRecord& r = records[j];
            uint8_t* out = kept != nullptr ? kept + r.at : nullptr;
            if (out == nullptr) {
                if (spare.size() < static_cast<size_t>(r.stored) &&
                    !spare.Allocate(static_cast<size_t>(r.stored)))
                    continue;
                out = spare.data();
            }
            bool read = true;
            for (int32_t k = 0; read && k < r.blocks; ++k) {
                const int32_t n = std::min(payloadSize, r.stored - k * payloadSize);
                read =
                    dataFile_->DecipherMapped(c, blocks[static_cast<size_t>(r.firstBlock + k)] + 4,
                                              n, out + k * payloadSize, own.data()) == 0;
            }
            if (!read)
                continue;
            const IndexEntry& e = entries_[r.entry];
            uint8_t tag[kTagSize];
            RecordTag(recordKey_.data(), e.id, e.kind, out, e.length, tag);
            verdict[j] = sodium_memcmp(tag, out + e.length, kTagSize) == 0 ? 1 : 2;
            std::memcpy(digests_.data() + kDigestSize * r.entry, out + e.length, kTagSize);
        }
        own.Wipe();
        spare.Wipe();
    };
    // The threads share nothing but the mapping: each its own cipher, its
    // own records, verdicts and digests.
    size_t half = records.size();
    if (helperKeyed_ && dataFile_->helperCipher() != nullptr && total >= 64 * 1024) {
        size_t bytes = 0;
        for (half = 0; half < records.size() && bytes < total / 2; ++half)
            bytes += static_cast<size_t>(records[half].stored);
    }
    if (half == records.size()) {
        work(dataFile_->cipher(), 0, records.size());
    } else {
        std::thread second([&] {
            work(dataFile_->helperCipher(), half, records.size());
            secure::WipeUnusedStack();
        });
        work(dataFile_->cipher(), 0, half);
        second.join();
    }
    for (size_t j = 0; j < records.size(); ++j) {
        const WholeRecord& r = records[j];
        if (verdict[j] == 0)
            continue;
        if (verdict[j] == 2) {
            unverified_.push_back(entries_[r.entry].id);
            report_.problems |= kArkProblemUnverified;
        }
        (*whole)[static_cast<size_t>(r.entry)] = true;
        verifiedAt_[static_cast<size_t>(r.entry)] = dataFile_->Loads();
        if (kept != nullptr)
            dataFile_->AddCopy(entries_[r.entry].firstBlock, r.at, entries_[r.entry].length,
                               blocks.data() + r.firstBlock, r.blocks, payloadSize + 4);
    }
}

}  // namespace ark
