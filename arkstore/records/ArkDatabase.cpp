#include "arkstore/records/ArkDatabase.h"

#include <sodium.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "arkstore/crypto/Integrity.h"
#include "arkstore/crypto/KeyWrap.h"
#include "arkstore/util/Clock.h"
#include "arkstore/util/Utf16.h"
#include "crypt/Crypt.h"

namespace ark {

ArkDatabase::ArkDatabase(StoreFileFactory* files)
    : header_(DatabaseHeader::Fresh()), files_(files != nullptr ? files : DefaultFileFactory()) {
    background_.SetThreads(files_->AllowsThreads());
}

ArkDatabase::~ArkDatabase() {
    CloseAll();
    Wipe(&header_, sizeof header_);
}

void ArkDatabase::CloseAll() {
    // A save's last flush may still run: closing finishes it. A batch left
    // unfinished is undone, so that its appended pages do not stay behind.
    (void)FinishBackground();
    if (batch_ != 0 && open_)
        AbandonBatch();
    batch_ = 0;
    // Freed blocks zeroed after the last save reach the disk now.
    if (zeroPending_ && open_ && dataFile_ != nullptr)
        (void)dataFile_->Flush();
    zeroPending_ = false;
    mirrorInSync_ = indexSuspect_ = false;
    appendAt_ = 0;
    ForgetEntryHints();
    groupHashes_.clear();
    hashedEntries_.clear();
    hashedDigests_.clear();
    open_ = false;
    if (indexFile_ != nullptr)
        indexFile_->Close();
    if (journalFile_ != nullptr)
        journalFile_->Close();
    if (dataFile_ != nullptr)
        dataFile_->Close();
    if (lockFile_ != nullptr)
        lockFile_->Close();
}

int32_t ArkDatabase::Initialize() {
    if (lockFile_ == nullptr)
        lockFile_.reset(files_->NewFile(FileRole::kLock));
    if (indexFile_ == nullptr)
        indexFile_.reset(files_->NewFile(FileRole::kIndex));
    if (journalFile_ == nullptr)
        journalFile_.reset(files_->NewFile(FileRole::kJournal));
    if (keyCipher_ == nullptr)
        keyCipher_.reset(CreateCryptAlgorithm(1, 1, 56));
    if (digest_ == nullptr)
        digest_.reset(CreateCryptAlgorithm(3, 1, 0));
    if (dataFile_ == nullptr) {
        dataFile_.reset(new (std::nothrow) EncryptedPageFile(files_->NewFile(FileRole::kData),
                                                             CreateCryptAlgorithm(1, 1, 56)));
    }
    if (lockFile_ == nullptr || indexFile_ == nullptr || journalFile_ == nullptr ||
        keyCipher_ == nullptr || digest_ == nullptr || dataFile_ == nullptr ||
        !dataFile_->Valid()) {
        return kArkNoMemory;
    }
    return 0;
}

bool ArkDatabase::SetPaths(const char16_t* path) {
    Paths p;
    if (!BuildPath(path, u".ind", &p.index) || !BuildPath(path, u".tmp", &p.journal) ||
        !BuildPath(path, u".dat", &p.data) || !BuildPath(path, u".lck", &p.lock) ||
        !BuildPath(path, u".nid", &p.newIndex) || !BuildPath(path, u".ndt", &p.newData)) {
        return false;
    }
    paths_ = std::move(p);
    return true;
}

// The lock, taken first and held on a file that is never renamed: exclusive
// for a writer, shared for a reader.
int32_t ArkDatabase::Lock(bool shared) {
    const char16_t* lock = paths_.lock.c_str();
    int32_t r = 0;
    if (!shared) {
        r = lockFile_->Create(lock);
    } else {
        if (files_->Exists(lock) != 1 && lockFile_->Create(lock) == 0)
            lockFile_->Close();
        r = lockFile_->OpenReadOnly(lock);
    }
    if (r == kArkOpenFailed && files_->Exists(lock) == 1)
        lastFailure_ = kArkInUse;
    return r;
}

// Opens the files and loads the index without writing anything: what the
// journal, a pending switch of files or an unfinished re-key ask for is
// noted in deferred_ and done by Settle after the check.
int32_t ArkDatabase::OpenFiles(uint32_t typeId) {
    deferred_ = {};
    const bool read = readOnlyOpen_;
    // A missing index file may be rebuilt from the journal's mirror.
    deferred_.indexMissing = files_->Exists(paths_.index.c_str()) != 1;
    if (!deferred_.indexMissing) {
        if (int32_t r = read ? indexFile_->OpenReadOnly(paths_.index.c_str())
                             : indexFile_->Open(paths_.index.c_str())) {
            return r;
        }
    }
    if (files_->Exists(paths_.journal.c_str()) == 1) {
        if (int32_t r = read ? journalFile_->OpenReadOnly(paths_.journal.c_str())
                             : journalFile_->Open(paths_.journal.c_str())) {
            return r;
        }
    } else {
        deferred_.createJournal = true;
    }
    if (int32_t r = LoadIndex(typeId))
        return r;
    KeyFieldsFromMirror();
    NoteOtherKeyFields();
    // The data file's layout follows the format; its page key comes with the
    // data key at the unlock.
    dataFile_->SetLayout(Format3(), nullptr);
    if (!ReadKeyScheme(header_, &scheme_)) {
        lastFailure_ = kArkDamaged;
        return kArkOpenFailed;
    }
    if (scheme_.version == kSchemeCurrent) {
        uint8_t checksum[kKeyChecksumSize];
        KeyChecksum(header_, checksum);
        deferred_.keyFieldsOk = std::memcmp(checksum, header_.keyChecksum, kKeyChecksumSize) == 0;
    }
    const char16_t* data = paths_.data.c_str();
    if ((header_.keyFlags & kKeyFlagSwitchPending) != 0) {
        // A re-key committed: its new data file, while there, is the data.
        deferred_.completeSwitch = true;
        if (files_->Exists(paths_.newData.c_str()) == 1)
            data = paths_.newData.c_str();
    } else if (files_->Exists(paths_.newIndex.c_str()) == 1 ||
               files_->Exists(paths_.newData.c_str()) == 1) {
        deferred_.removeSwitchFiles = true;
    }
    return read ? dataFile_->OpenReadOnly(data) : dataFile_->Open(data);
}

// The journal at rest is the index's mirror, and so a second copy of the key
// fields (key blob, key scheme, salt, cost, key checksum): when the index
// file's fail their checksum (or cannot be a key scheme at all) and the
// mirror's are whole and belong to the same database, they are used, and
// the index file is written anew after the check. The integrity code, which
// covers them, then shows whether they are the right ones.
void ArkDatabase::KeyFieldsFromMirror() {
    if (deferred_.replayJournal || deferred_.createJournal)
        return;
    KeyScheme scheme;
    uint8_t checksum[kKeyChecksumSize];
    if (ReadKeyScheme(header_, &scheme)) {
        if (scheme.version != kSchemeCurrent)
            return;  // the first scheme has no checksum to fail
        KeyChecksum(header_, checksum);
        if (std::memcmp(checksum, header_.keyChecksum, sizeof checksum) == 0)
            return;
    }
    int32_t size = 0;
    DatabaseHeader mirror{};
    if (journalFile_->GetSize(&size) != 0 || size < kHeaderSize ||
        journalFile_->Read(0, &mirror, kHeaderSize) != 0 || !ReadKeyScheme(mirror, &scheme) ||
        scheme.version != kSchemeCurrent) {
        return;
    }
    KeyChecksum(mirror, checksum);
    if (std::memcmp(checksum, mirror.keyChecksum, sizeof checksum) != 0 ||
        mirror.typeId != header_.typeId || mirror.idBase != header_.idBase ||
        mirror.created != header_.created) {
        return;
    }
    constexpr size_t kFrom = offsetof(DatabaseHeader, keyBlob);
    constexpr size_t kTo = offsetof(DatabaseHeader, integrity);
    std::memcpy(reinterpret_cast<uint8_t*>(&header_) + kFrom,
                reinterpret_cast<const uint8_t*>(&mirror) + kFrom, kTo - kFrom);
    deferred_.keyFieldsRepaired = true;
}

void ArkDatabase::NoteOtherKeyFields() {
    hasOtherKeyFields_ = usingOtherKeyFields_ = staleKeyFields_ = false;
    StoreFile* copies[] = {deferred_.indexMissing ? nullptr : indexFile_.get(),
                           deferred_.createJournal ? nullptr : journalFile_.get()};
    // The key blob and the scheme fields; the checksum may differ alone.
    constexpr size_t kCompared = offsetof(DatabaseHeader, keyChecksum) - kKeyFieldsOffset;
    const auto* inUse = reinterpret_cast<const uint8_t*>(&header_) + kKeyFieldsOffset;
    for (StoreFile* file : copies) {
        int32_t size = 0;
        DatabaseHeader copy{};
        KeyScheme scheme;
        if (file == nullptr || file->GetSize(&size) != 0 || size < kHeaderSize ||
            file->Read(0, &copy, kHeaderSize) != 0 || copy.typeId != header_.typeId ||
            copy.idBase != header_.idBase || copy.created != header_.created ||
            (copy.flags & kFlagHasKeyBlob) == 0 || !ReadKeyScheme(copy, &scheme) ||
            scheme.version != kSchemeCurrent) {
            continue;
        }
        const auto* fields = reinterpret_cast<const uint8_t*>(&copy) + kKeyFieldsOffset;
        if (std::memcmp(fields, inUse, kCompared) == 0)
            continue;
        std::memcpy(otherKeyFields_, fields, sizeof otherKeyFields_);
        hasOtherKeyFields_ = true;
        return;
    }
}

int32_t ArkDatabase::OpenDatabase(const char16_t* path, uint32_t typeId, bool readOnly,
                                  int32_t copy) {
    lastFailure_ = 0;
    chooseCopy_ = copy;
    unverified_.clear();
    pendingChain_.clear();
    verifiedAt_.clear();
    recordKey_.Reset();
    deriveKey_.Reset();
    if (indexFile_ == nullptr || dataFile_ == nullptr || !dataFile_->Valid())
        return kArkNotOpen;
    if (!SetPaths(path))
        return kArkOpenFailed;
    CloseAll();
    unlocked_ = checked_ = writable_ = idsUnique_ = false;
    readOnly_ = readOnlyOpen_ = readOnly;
    report_ = {};
    integrityKey_.Reset();
    // No lock file is left beside a database that is not there.
    if (files_->Exists(paths_.index.c_str()) != 1 && files_->Exists(paths_.journal.c_str()) != 1)
        return kArkPathNotFound;
    if (int32_t r = Lock(readOnly))
        return r;
    if (int32_t r = OpenFiles(typeId)) {
        CloseAll();
        return r;
    }
    open_ = true;
    return 0;
}

int32_t ArkDatabase::Open(const char16_t* path, uint32_t typeId) {
    return OpenDatabase(path, typeId, false);
}

int32_t ArkDatabase::OpenReadOnly(const char16_t* path, uint32_t typeId) {
    return OpenDatabase(path, typeId, true);
}

int32_t ArkDatabase::OpenChoosing(const char16_t* path, uint32_t typeId, int32_t copy) {
    if (copy != 1 && copy != 2)
        return kArkOpenFailed;
    return OpenDatabase(path, typeId, false, copy);
}

void ArkDatabase::GetCopies(uint32_t* indexSaves, uint32_t* journalSaves, uint32_t* indexTime,
                            uint32_t* journalTime) {
    if (indexSaves != nullptr)
        *indexSaves = copySaves_[0];
    if (journalSaves != nullptr)
        *journalSaves = copySaves_[1];
    if (indexTime != nullptr)
        *indexTime = copyTimes_[0];
    if (journalTime != nullptr)
        *journalTime = copyTimes_[1];
}

int32_t ArkDatabase::ExpectRecords(int32_t records, int64_t bytes) {
    if (!open_ || dataFile_ == nullptr)
        return kArkNotOpen;
    if (records < 0 || bytes < 0)
        return kArkOpenFailed;
    int32_t size = 0;
    if (int32_t r = DataSize(&size))
        return r;
    // Each record's bytes and tag in whole blocks: at most one block more.
    const int64_t payload = header_.payloadSize;
    const int64_t blocks = (bytes + int64_t{records} * StoredLength(0)) / payload + records;
    const int64_t expected = std::min<int64_t>(INT32_MAX, size + blocks * (payload + 4));
    return dataFile_->ReserveCache(static_cast<int32_t>(expected));
}

// The files moved under the open database: only the names and the lock
// change. The lock of the new names is taken before the old one goes, so
// the database is never without one held by this object.
int32_t ArkDatabase::Relocate(const char16_t* path) {
    if (!open_ || readOnlyOpen_ || lockFile_ == nullptr)
        return kArkNotOpen;
    if (batch_ != 0 || path == nullptr)
        return kArkOpenFailed;
    Paths previous = paths_;
    if (!SetPaths(path))
        return kArkOpenFailed;
    std::unique_ptr<StoreFile> held(files_->NewFile(FileRole::kLock));
    if (!held) {
        paths_ = std::move(previous);
        return kArkNoMemory;
    }
    lockFile_.swap(held);
    if (int32_t r = Lock(false)) {
        lockFile_.swap(held);
        paths_ = std::move(previous);
        return r;
    }
    held->Close();
    return 0;
}

int32_t ArkDatabase::SetFormat(int32_t format) {
    if (format != 2 && format != 3)
        return kArkOpenFailed;
    createFormat_ = format;
    return 0;
}

int32_t ArkDatabase::GetUnverifiedRecords(uint32_t* ids, int32_t* count) {
    if (count == nullptr)
        return kArkIoError;
    const int32_t n = static_cast<int32_t>(unverified_.size());
    if (ids != nullptr)
        std::copy(unverified_.begin(), unverified_.begin() + std::min(n, *count), ids);
    *count = n;
    return 0;
}

bool ArkDatabase::InstallFormatKeys(const uint8_t* dataKey) {
    if (!deriveKey_.Allocate(kDeriveKeySize))
        return false;
    DeriveKey(dataKey, deriveKey_.data());
    if (!Format3()) {
        recordKey_.Reset();
        dataFile_->SetLayout(false, nullptr);
        return true;
    }
    uint8_t pageKey[kPageKeySize];
    PageKey(dataKey, pageKey);
    dataFile_->SetLayout(true, pageKey);
    Wipe(pageKey, sizeof pageKey);
    // The helper enciphers half of a large write-back (a database written
    // whole) on a second core. The check's preload, which keys it itself,
    // clears it after use.
    if (scheme_.version == kSchemeCurrent && dataFile_->helperCipher() != nullptr)
        (void)dataFile_->helperCipher()->SetKey(dataKey);
    if (!recordKey_.Allocate(kRecordKeySize))
        return false;
    RecordKey(dataKey, recordKey_.data());
    return true;
}

int32_t ArkDatabase::DigestWithDataKey(const void* message, int32_t length, uint8_t* digest,
                                       int32_t digestLength) {
    if (!open_ || !unlocked_ || !deriveKey_)
        return kArkNotOpen;
    if (digestLength < 16 || digestLength > 64 || length < 0 || (length > 0 && !message) || !digest)
        return kArkOpenFailed;
    crypto_generichash(digest, static_cast<size_t>(digestLength),
                       static_cast<const uint8_t*>(message), static_cast<size_t>(length),
                       deriveKey_.data(), kDeriveKeySize);
    return 0;
}

int32_t ArkDatabase::Create(const char16_t* path, uint32_t typeId, const char16_t* name,
                            uint16_t version, int16_t blockSize) {
    lastFailure_ = 0;
    if (indexFile_ == nullptr || dataFile_ == nullptr || !dataFile_->Valid())
        return kArkNotOpen;
    if (!SetPaths(path))
        return kArkOpenFailed;
    if (name == nullptr)
        name = u"";
    const size_t nameLength = Utf16Length(name);
    // Blocks need a 4-byte next and at least one data byte; payloads are 16-bit.
    if (nameLength >= kNameUnits || blockSize <= 4)
        return kArkOpenFailed;
    CloseAll();
    unlocked_ = checked_ = readOnly_ = readOnlyOpen_ = writable_ = false;
    idsUnique_ = true;  // a new database's ids are handed out one by one
    report_ = {};
    deferred_ = {};
    integrityKey_.Reset();
    if (int32_t r = Lock(false))
        return r;
    if (int32_t r = indexFile_->Create(paths_.index.c_str())) {
        CloseAll();
        return r;
    }

    header_ = DatabaseHeader::Fresh();
    if (createFormat_ == 3)
        header_.flags |= kFlagFormat3;
    dataFile_->SetLayout(Format3(), nullptr);
    unverified_.clear();
    pendingChain_.clear();
    verifiedAt_.clear();
    recordKey_.Reset();
    deriveKey_.Reset();
    std::memcpy(header_.name, name, nameLength * sizeof(char16_t));
    header_.idBase = RandomIdBaseSeed() << 16;
    header_.typeId = typeId;
    header_.version = version;
    header_.created = header_.modified = Now();
    header_.payloadSize = static_cast<int16_t>(blockSize - 4);
    header_.lastId = header_.idBase;
    scheme_ = KeyScheme{};

    int32_t r = indexFile_->Write(0, &header_, kHeaderSize);
    if (r == 0)
        r = indexFile_->Flush();
    if (r == 0)
        r = journalFile_->Create(paths_.journal.c_str());
    if (r == 0)
        r = dataFile_->Create(paths_.data.c_str());
    if (r == 0) {
        // Traces of an interrupted re-key of a database that was here.
        RemoveSwitchFiles();
        r = LoadIndex(typeId);
    }
    if (r == 0)
        r = files_->FlushFolder(paths_.index.c_str());
    if (r != 0)
        CloseAll();
    open_ = writable_ = r == 0;
    return r;
}

int32_t ArkDatabase::SetUserWord(uint16_t value) {
    if (int32_t r = WriteAllowed())
        return r;
    header_.userWord = value;
    return SaveIndex();
}

// A batch appends every block it needs (see AllocateBlock), so that a batch
// that fails before its commit can be undone by cutting the data file back.
void ArkDatabase::BeginBatch() {
    if (batch_ != 0)
        return;
    batch_ = 1;
    batchStart_ = {};
    if (!open_ || WriteAllowed() != 0 || dataFile_ == nullptr)
        return;
    try {
        batchStart_.entries.assign(entries_.begin(), entries_.begin() + EntryCount());
        batchStart_.digests = digests_;
    } catch (const std::bad_alloc&) {
        return;
    }
    batchStart_.header = header_;
    batchStart_.appendAt = appendAt_;
    batchStart_.valid = dataFile_->MarkRollbackPoint() == 0;
}

void ArkDatabase::AbandonBatch() {
    batch_ = 0;
    if (!batchStart_.valid)
        return;
    batchStart_.valid = false;
    (void)FinishBackground();
    (void)dataFile_->RollBack();
    dataFile_->ClearRollbackPoint();
    header_ = batchStart_.header;
    std::copy(batchStart_.entries.begin(), batchStart_.entries.end(), entries_.begin());
    digests_ = std::move(batchStart_.digests);
    if (digests_.size() < static_cast<size_t>(Capacity()) * kDigestSize)
        digests_.resize(static_cast<size_t>(Capacity()) * kDigestSize, 0);
    appendAt_ = batchStart_.appendAt;
    ForgetEntryHints();
    batchStart_ = {};
}

int32_t ArkDatabase::EndBatch() {
    batch_ = 0;
    const int32_t r = SaveIndex();
    if (r != 0 && !committed_)
        AbandonBatch();
    batchStart_ = {};
    if (dataFile_ != nullptr)
        dataFile_->ClearRollbackPoint();
    return r;
}

int32_t ArkDatabase::PurgeAll() {
    if (int32_t r = WriteAllowed())
        return r;
    header_.entryCount = 0;
    ForgetEntryHints();
    // Cutting the files cannot be undone: a batch under way keeps what it
    // has done from here on.
    batchStart_ = {};
    dataFile_->ClearRollbackPoint();
    // The files are cut right after: the empty index must be on disk first,
    // also inside a batch (which otherwise defers the save).
    const int32_t batch = batch_;
    batch_ = 0;
    const int32_t saved = SaveIndex();
    batch_ = batch;
    if (saved != 0)
        return saved;
    if (indexFile_ == nullptr || dataFile_ == nullptr)
        return kArkNotOpen;
    if (int32_t r = indexFile_->Truncate(kHeaderSize))
        return r;
    if (int32_t r = dataFile_->Truncate(0))
        return r;
    return 0;
}

int32_t ArkDatabase::CreateEmptyCopy(const char16_t* path) {
    if (int32_t r = WriteAllowed())
        return r;
    std::u16string index, data;
    if (!BuildPath(path, u".ind", &index) || !BuildPath(path, u".dat", &data)) {
        return kArkOpenFailed;
    }
    std::unique_ptr<StoreFile> file(files_->NewFile(FileRole::kCopy));
    if (!file)
        return kArkNoMemory;
    if (int32_t r = file->Create(index.c_str()))
        return r;
    DatabaseHeader copy = header_;
    copy.entryCount = 0;
    copy.flags &= static_cast<uint16_t>(~kFlagJournalComplete);
    copy.keyFlags &= static_cast<uint16_t>(~kKeyFlagSwitchPending);
    if (scheme_.version == kSchemeCurrent) {
        KeyChecksum(copy, copy.keyChecksum);
        if (integrityKey_)
            IntegrityCode(integrityKey_.data(), copy, nullptr, 0, nullptr, copy.integrity);
    }
    int32_t r = file->Write(0, &copy, kHeaderSize);
    if (r == 0)
        r = file->Flush();
    Wipe(&copy, sizeof copy);
    file->Close();
    if (r != 0)
        return r;
    file.reset(files_->NewFile(FileRole::kCopy));
    if (!file)
        return kArkNoMemory;
    r = file->Create(data.c_str());
    file->Close();
    return r;
}

}  // namespace ark
