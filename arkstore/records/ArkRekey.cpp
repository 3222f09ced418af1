// Re-keying: a fresh salt and data key, the data file re-enciphered beside the
// old one, and the switch of files at one commit point.
//
//   1. The index is saved whole and the journal emptied (durably), so that no
//      journal copy of the old header can be replayed over the new one.
//   2. "<path>.ndt": every page re-enciphered under the new data key; flushed.
//   3. "<path>.nid": the new header (new scheme, salt, key blob, the
//      switch-pending key flag) and the unchanged entries; flushed; folder
//      flushed.
//   4. Commit: "<path>.nid" renamed over "<path>.ind"; folder flushed.
//   5. "<path>.ndt" renamed over "<path>.dat"; folder flushed.
//   6. The pending flag cleared by a journaled save.
// Open repeats 5 and 6 when it finds the flag set, and removes the files of
// steps 2 and 3 when it finds it clear. The writer's lock file is never
// renamed, so the database stays locked throughout.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "arkstore/crypto/Integrity.h"
#include "arkstore/crypto/KeyWrap.h"
#include "arkstore/records/ArkDatabase.h"
#include "crypt/Crypt.h"

namespace ark {

// Format 3: the records' tags under the new record key, written into the new
// data file after each live record's content, along its chain (the chains
// are the same in both files).
int32_t ArkDatabase::WriteNewTags(const NewKeys& keys) {
    std::unique_ptr<CAlgorithm> cipher(CreateCryptAlgorithm(1, 1, 56));
    StoreFile* file = files_->NewFile(FileRole::kNewData);
    if (!cipher || file == nullptr || !SetSchemeKey(cipher.get(), keys.scheme, keys.dataKey)) {
        delete file;
        return kArkNoMemory;
    }
    EncryptedPageFile target(file, cipher.release());
    target.SetLayout(true, keys.pageKey);
    if (int32_t r = target.Open(paths_.newData.c_str()))
        return r;
    const int32_t payload = header_.payloadSize;
    int32_t result = 0;
    for (int32_t i = 0; result == 0 && i < EntryCount(); ++i) {
        const IndexEntry& e = entries_[i];
        if (!e.IsLive() || e.id == 0)
            continue;
        const uint8_t* tag = keys.tags.data() + size_t{kDigestSize} * i;
        int32_t block = e.firstBlock;
        for (int32_t k = e.length / payload; k > 0 && result == 0; --k)
            result = dataFile_->Read(block, &block, 4);
        int32_t at = e.length % payload;
        for (int32_t written = 0; result == 0 && written < kTagSize;) {
            const int32_t n = std::min(kTagSize - written, payload - at);
            result = target.Write(block + 4 + at, tag + written, n);
            written += n;
            at = 0;
            if (result == 0 && written < kTagSize)
                result = dataFile_->Read(block, &block, 4);
        }
    }
    if (result == 0)
        result = target.Flush();
    target.Close();
    return result;
}

int32_t ArkDatabase::WriteSwitchFiles(const DatabaseHeader& next, CAlgorithm* newCipher,
                                      const NewKeys* keys) {
    std::unique_ptr<StoreFile> data(files_->NewFile(FileRole::kNewData));
    std::unique_ptr<StoreFile> index(files_->NewFile(FileRole::kNewIndex));
    if (!data || !index)
        return kArkNoMemory;
    if (int32_t r = data->Create(paths_.newData.c_str()))
        return r;
    int32_t r =
        dataFile_->ReencipherTo(data.get(), newCipher, keys != nullptr ? keys->pageKey : nullptr);
    if (r == 0)
        r = data->Flush();
    data->Close();
    if (r == 0 && keys != nullptr)
        r = WriteNewTags(*keys);
    if (r != 0)
        return r;
    if ((r = index->Create(paths_.newIndex.c_str())))
        return r;
    r = index->Write(0, &next, kHeaderSize);
    if (r == 0)
        r = index->Write(kHeaderSize, entries_.data(), EntryCount() * kEntrySize);
    if (r == 0)
        r = index->Flush();
    index->Close();
    if (r == 0)
        r = files_->FlushFolder(paths_.newIndex.c_str());
    return r;
}

int32_t ArkDatabase::ComputeNewTags(const uint8_t* dataKey, std::vector<uint8_t>* tags) {
    uint8_t recordKey[kRecordKeySize];
    RecordKey(dataKey, recordKey);
    tags->assign(digests_.size(), 0);
    secure::SecureBuffer content;
    int32_t r = 0;
    for (int32_t i = 0; r == 0 && i < EntryCount(); ++i) {
        const IndexEntry e = entries_[i];
        if (!e.IsLive() || e.id == 0)
            continue;
        if (e.length > 0 && content.size() < static_cast<size_t>(e.length) &&
            !content.Allocate(static_cast<size_t>(e.length))) {
            r = kArkNoMemory;
            break;
        }
        if ((r = ReadRecord(e.id, content.data())) == 0)
            RecordTag(recordKey, e.id, e.kind, content.data(), e.length,
                      tags->data() + size_t{kDigestSize} * i);
        content.Wipe();
    }
    Wipe(recordKey, sizeof recordKey);
    // A deferred record that failed its tag on this read must not leave the
    // re-key under a new tag of its own.
    return r == 0 && readOnly_ ? kArkReadOnly : r;
}

void ArkDatabase::RemoveSwitchFiles() {
    // Failures are harmless: the next Open removes them again.
    files_->Remove(paths_.newIndex.c_str());
    files_->Remove(paths_.newData.c_str());
}

// The index file in place (open, loaded) says a switch is pending: the new
// data file, while it exists, replaces the old one; then the flag is cleared
// in place (the flag and the checksum over it are outside the integrity
// code, so no key is needed).
int32_t ArkDatabase::CompleteSwitch() {
    // The new index's name must be durable before the data file changes.
    if (int32_t r = files_->FlushFolder(paths_.index.c_str()))
        return r;
    dataFile_->Close();
    if (files_->Exists(paths_.newData.c_str()) == 1) {
        if (int32_t r = files_->Rename(paths_.newData.c_str(), paths_.data.c_str()))
            return r;
        if (int32_t r = files_->FlushFolder(paths_.data.c_str()))
            return r;
    }
    files_->Remove(paths_.newIndex.c_str());
    if (int32_t r = dataFile_->Open(paths_.data.c_str()))
        return r;
    header_.keyFlags &= static_cast<uint16_t>(~kKeyFlagSwitchPending);
    if (scheme_.version == kSchemeCurrent)
        KeyChecksum(header_, header_.keyChecksum);
    constexpr int32_t kAt = offsetof(DatabaseHeader, keyFlags);
    constexpr int32_t kLength = offsetof(DatabaseHeader, integrity) - kAt;
    if (int32_t r =
            indexFile_->Write(kAt, reinterpret_cast<const uint8_t*>(&header_) + kAt, kLength)) {
        return r;
    }
    return indexFile_->Flush();
}

int32_t ArkDatabase::Rekey(const char16_t* newPassword) {
    lastFailure_ = 0;
    if (!open_ || !unlocked_ || keyCipher_ == nullptr || digest_ == nullptr || dataFile_ == nullptr)
        return kArkNotOpen;
    if (int32_t r = WriteAllowed())
        return r;
    if (batch_ != 0)
        return kArkOpenFailed;
    if (newPassword == nullptr)
        newPassword = u"";
    // Every record gets a new tag: the ones whose check was deferred are
    // verified first, before anything is written.
    if (Format3()) {
        const int32_t failed = VerifyDeferredRecords();
        if (failed != 0)
            return failed > 0 ? kArkReadOnly : failed;
    }
    // Step 1.
    if (int32_t r = SaveIndex())
        return r;
    // The journal is cut next: the index file must be whole by then (a
    // failed clearing of the mark does not matter).
    (void)FinishBackground();
    if (indexSuspect_)
        return kArkIoError;
    mirrorInSync_ = false;
    if (int32_t r = journalFile_->Truncate(0))
        return r;
    if (int32_t r = journalFile_->Flush())
        return r;

    std::unique_ptr<CAlgorithm> newCipher(CreateCryptAlgorithm(1, 1, 56));
    if (!newCipher)
        return kArkNoMemory;
    const KeyScheme scheme = NewKeyScheme(costPasses_, costMemoryKiB_);
    uint8_t dataKey[kKeySize], check[kCheckSize], kek[kKeySize], blob[kKeyBlobSize];
    keyCipher_->GenerateKey(dataKey);
    KeyDigest(digest_.get(), dataKey, check);
    secure::SecureBuffer integrityKey;
    bool ok = DeriveKey(keyCipher_.get(), scheme, newPassword, kek) &&
              WrapKey(keyCipher_.get(), scheme, kek, dataKey, check, blob) &&
              SetSchemeKey(newCipher.get(), scheme, dataKey) &&
              integrityKey.Allocate(kIntegrityKeySize);
    if (ok)
        IntegrityKey(dataKey, integrityKey.data());
    Wipe(kek, sizeof kek);
    // Format 3: every tag is taken anew under the new record key, and the
    // integrity code over the new tags.
    NewKeys keys;
    const bool retag = Format3();
    if (ok && retag) {
        keys.scheme = scheme;
        std::memcpy(keys.dataKey, dataKey, sizeof keys.dataKey);
        PageKey(dataKey, keys.pageKey);
        ok = ComputeNewTags(dataKey, &keys.tags) == 0;
    }

    DatabaseHeader next = header_;
    WriteKeyScheme(scheme, &next);
    std::memcpy(next.keyBlob, blob, sizeof blob);
    Wipe(blob, sizeof blob);
    next.flags = static_cast<uint16_t>((next.flags | kFlagHasKeyBlob) & ~kFlagJournalComplete);
    next.keyFlags |= kKeyFlagSwitchPending;
    next.modified = Now();
    KeyChecksum(next, next.keyChecksum);
    if (ok) {
        IntegrityCode(integrityKey.data(), next, entries_.data(), EntryCount(),
                      retag ? keys.tags.data() : digests_.data(), next.integrity);
    }

    // Steps 2 and 3.
    int32_t r =
        ok ? WriteSwitchFiles(next, newCipher.get(), retag ? &keys : nullptr) : kArkNoMemory;
    // Step 4, the commit point.
    if (r == 0) {
        indexFile_->Close();
        r = files_->Rename(paths_.newIndex.c_str(), paths_.index.c_str());
        // Before the commit nothing changed: go on with the old files.
        if (r != 0 && indexFile_->Open(paths_.index.c_str()) != 0) {
            CloseAll();
            unlocked_ = false;
        }
    }
    if (r != 0) {
        Wipe(dataKey, sizeof dataKey);
        Wipe(check, sizeof check);
        Wipe(&next, sizeof next);
        RemoveSwitchFiles();
        return r;
    }

    // Steps 5 and 6: the new index is the database's now.
    header_ = next;
    Wipe(&next, sizeof next);
    scheme_ = scheme;
    integrityKey_ = std::move(integrityKey);
    std::memcpy(installedCheck_, check, kCheckSize);
    Wipe(check, sizeof check);
    dataFile_->Close();
    ok = SetSchemeKey(dataFile_->cipher(), scheme_, dataKey) && InstallFormatKeys(dataKey);
    if (retag)
        std::copy(keys.tags.begin(), keys.tags.end(), digests_.begin());
    Wipe(dataKey, sizeof dataKey);
    r = indexFile_->Open(paths_.index.c_str());
    if (r == 0)
        r = ok ? CompleteSwitch() : kArkNoMemory;
    if (r != 0) {
        CloseAll();
        unlocked_ = false;
        return r;
    }
    // The journal, cut in step 1, becomes the new index's mirror; if that
    // fails the next save writes it.
    (void)RewriteMirror();
    return 0;
}

}  // namespace ark
