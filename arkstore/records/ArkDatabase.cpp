#include "arkstore/records/ArkDatabase.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "arkstore/crypto/KeyWrap.h"
#include "arkstore/util/Clock.h"
#include "arkstore/util/Utf16.h"
#include "crypt/Crypt.h"

namespace ark {

ArkDatabase::ArkDatabase(StoreFileFactory* files)
    : header_(DatabaseHeader::Fresh()), files_(files != nullptr ? files : DefaultFileFactory()) {}

ArkDatabase::~ArkDatabase() {
    CloseAll();
    delete indexFile_;
    delete journalFile_;
    delete dataFile_;
    std::free(entries_);
    delete keyCipher_;
    delete digest_;
    Wipe(&header_, sizeof header_);
}

void ArkDatabase::CloseAll() {
    if (indexFile_ != nullptr)
        indexFile_->Close();
    if (journalFile_ != nullptr)
        journalFile_->Close();
    if (dataFile_ != nullptr)
        dataFile_->Close();
}

int32_t ArkDatabase::Initialize() {
    if (indexFile_ == nullptr)
        indexFile_ = files_->NewFile(FileRole::kIndex);
    if (journalFile_ == nullptr)
        journalFile_ = files_->NewFile(FileRole::kJournal);
    if (keyCipher_ == nullptr)
        keyCipher_ = CreateCryptAlgorithm(1, 1, 56);
    if (digest_ == nullptr)
        digest_ = CreateCryptAlgorithm(3, 1, 0);
    if (dataFile_ == nullptr) {
        dataFile_ = new (std::nothrow)
            EncryptedPageFile(files_->NewFile(FileRole::kData), CreateCryptAlgorithm(1, 1, 56));
    }
    if (indexFile_ == nullptr || journalFile_ == nullptr || keyCipher_ == nullptr ||
        digest_ == nullptr || dataFile_ == nullptr || !dataFile_->Valid()) {
        return kArkNoMemory;
    }
    return 0;
}

int32_t ArkDatabase::Open(const char16_t* path, uint32_t typeId) {
    if (indexFile_ == nullptr || dataFile_ == nullptr || !dataFile_->Valid())
        return kArkNotOpen;
    std::u16string index, journal, data;
    if (!BuildPath(path, u".ind", &index) || !BuildPath(path, u".tmp", &journal) ||
        !BuildPath(path, u".dat", &data)) {
        return kArkOpenFailed;
    }
    if (int32_t r = indexFile_->Open(index.c_str()))
        return r;
    if (journalFile_->Open(journal.c_str()) != 0) {
        if (int32_t r = journalFile_->Create(journal.c_str())) {
            indexFile_->Close();
            return r;
        }
    }
    if (int32_t r = dataFile_->Open(data.c_str())) {
        indexFile_->Close();
        journalFile_->Close();
        return r;
    }
    if (int32_t r = LoadIndex(typeId)) {
        CloseAll();
        return r;
    }
    return 0;
}

int32_t ArkDatabase::Create(const char16_t* path, uint32_t typeId, const char16_t* name,
                            uint16_t version, int16_t blockSize) {
    if (indexFile_ == nullptr || dataFile_ == nullptr || !dataFile_->Valid())
        return kArkNotOpen;
    std::u16string index, journal, data;
    if (!BuildPath(path, u".ind", &index) || !BuildPath(path, u".tmp", &journal) ||
        !BuildPath(path, u".dat", &data)) {
        return kArkOpenFailed;
    }
    if (name == nullptr)
        name = u"";
    const size_t nameLength = Utf16Length(name);
    // Blocks need a 4-byte next and at least one data byte; payloads are 16-bit.
    if (nameLength >= kNameUnits || blockSize <= 4)
        return kArkOpenFailed;
    if (int32_t r = indexFile_->Create(index.c_str()))
        return r;

    std::memset(header_.name, 0, sizeof header_.name);
    std::memcpy(header_.name, name, nameLength * sizeof(char16_t));
    header_.idBase = RandomIdBaseSeed() << 16;
    header_.typeId = typeId;
    header_.version = version;
    header_.flags = 0;
    header_.created = header_.modified = LocalNow();
    header_.reservedLong = 0;
    header_.entryCount = 0;
    header_.payloadSize = static_cast<int16_t>(blockSize - 4);
    header_.lastId = header_.idBase;

    int32_t r = indexFile_->Write(0, &header_, kHeaderSize);
    if (r == 0)
        r = indexFile_->Flush();
    if (r != 0) {
        indexFile_->Close();
        return r;
    }
    if ((r = journalFile_->Create(journal.c_str()))) {
        indexFile_->Close();
        return r;
    }
    if ((r = dataFile_->Create(data.c_str()))) {
        indexFile_->Close();
        journalFile_->Close();
        return r;
    }
    if ((r = LoadIndex(typeId))) {
        CloseAll();
        return r;
    }
    return 0;
}

int32_t ArkDatabase::SetUserWord(uint16_t value) {
    header_.userWord = value;
    return SaveIndex();
}

int32_t ArkDatabase::EndBatch() {
    batch_ = 0;
    return SaveIndex();
}

int32_t ArkDatabase::PurgeAll() {
    header_.entryCount = 0;
    lastFound_ = 0;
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
