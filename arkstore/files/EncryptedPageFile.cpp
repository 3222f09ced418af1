#include "arkstore/files/EncryptedPageFile.h"

#include <algorithm>
#include <cstring>

#include "arkstore/Arkstore.h"
#include "crypt/Crypt.h"

#include <sodium.h>

namespace ark {
namespace {

constexpr char kIvBase[9] = "Jm5+zP0c";

int32_t RoundUp8(int32_t n) {
    return (n + 7) & ~7;
}

// Offsets past this cannot be addressed with int32 pages.
bool RangeValid(int32_t offset, int32_t length) {
    return offset >= 0 && length >= 0 && int64_t{offset} + length <= INT32_MAX;
}

}  // namespace

EncryptedPageFile::EncryptedPageFile(StoreFile* file, CAlgorithm* cipher)
    : file_(file), cipher_(cipher) {
    page_.Allocate(kPageSize);
}

EncryptedPageFile::~EncryptedPageFile() {
    delete file_;
    delete cipher_;
}

void EncryptedPageFile::PageIv(int32_t page, uint8_t iv[8]) {
    for (int i = 0; i < 8; ++i) {
        iv[i] = static_cast<uint8_t>(static_cast<uint8_t>(kIvBase[i]) + i + page);
    }
}

int32_t EncryptedPageFile::Create(const char16_t* path) {
    return file_->Create(path);
}
int32_t EncryptedPageFile::Open(const char16_t* path) {
    return file_->Open(path);
}
int32_t EncryptedPageFile::OpenReadOnly(const char16_t* path) {
    return file_->OpenReadOnly(path);
}
void EncryptedPageFile::Close() {
    file_->Close();
}
int32_t EncryptedPageFile::GetSize(int32_t* size) {
    return file_->GetSize(size);
}
int32_t EncryptedPageFile::Flush() {
    return file_->Flush();
}
int32_t EncryptedPageFile::Truncate(int32_t size) {
    return file_->Truncate(size);
}

int32_t EncryptedPageFile::LoadPage(int32_t page, int32_t* n) {
    int32_t size = 0;
    int32_t wanted = *n;
    *n = 0;
    if (int32_t r = file_->GetSize(&size))
        return r;
    const int32_t start = page * kPageSize;
    wanted = std::min(wanted, size - start);
    if (wanted <= 0)
        return kArkEndOfFile;
    wanted = RoundUp8(wanted);
    if (int32_t r = file_->Read(start, page_.data(), wanted))
        return r;
    uint8_t iv[8];
    PageIv(page, iv);
    cipher_->SetIv(iv);
    cipher_->mode = kCryptModeCbc;
    if (cipher_->Decrypt(page_.data(), wanted) != kCryptOk)
        return kArkIoError;
    *n = wanted;
    return 0;
}

int32_t EncryptedPageFile::StorePage(int32_t page, int32_t n) {
    n = RoundUp8(n);
    uint8_t iv[8];
    PageIv(page, iv);
    cipher_->SetIv(iv);
    cipher_->mode = kCryptModeCbc;
    if (cipher_->Encrypt(page_.data(), n) != kCryptOk)
        return kArkIoError;
    int32_t r = file_->Write(page * kPageSize, page_.data(), n);
    if (r == 0)
        r = file_->Flush();
    return r;
}

int32_t EncryptedPageFile::ReencipherTo(StoreFile* target, CAlgorithm* other) {
    int32_t size = 0;
    if (int32_t r = file_->GetSize(&size))
        return r;
    int32_t result = 0;
    for (int32_t page = 0; result == 0 && int64_t{page} * kPageSize < size; ++page) {
        int32_t n = kPageSize;
        if ((result = LoadPage(page, &n)))
            break;
        uint8_t iv[8];
        PageIv(page, iv);
        other->SetIv(iv);
        other->mode = kCryptModeCbc;
        if (other->Encrypt(page_.data(), n) != kCryptOk)
            result = kArkIoError;
        else
            result = target->Write(page * kPageSize, page_.data(), n);
    }
    page_.Wipe();
    return result;
}

int32_t EncryptedPageFile::Read(int32_t offset, void* buffer, int32_t length) {
    // No deciphered page stays behind in the buffer.
    const int32_t r = ReadPages(offset, buffer, length);
    page_.Wipe();
    return r;
}

int32_t EncryptedPageFile::ReadPages(int32_t offset, void* buffer, int32_t length) {
    if (!RangeValid(offset, length))
        return kArkSeekError;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t page = offset / kPageSize;
    int32_t within = offset % kPageSize;
    const int64_t end = int64_t{offset} + length;
    while (int64_t{page} * kPageSize < end) {
        const int32_t k = static_cast<int32_t>(
            std::min<int64_t>(kPageSize - within, end - (int64_t{page} * kPageSize + within)));
        int32_t n = within + k;
        if (int32_t r = LoadPage(page, &n))
            return r;
        // A page shorter than wanted (end of file inside it) reads as zeros.
        if (n < within + k)
            std::memset(page_.data() + n, 0, static_cast<size_t>(within + k - n));
        std::memcpy(out, page_.data() + within, static_cast<size_t>(k));
        out += k;
        within = 0;
        ++page;
    }
    return 0;
}

int32_t EncryptedPageFile::Write(int32_t offset, const void* data, int32_t length) {
    if (!RangeValid(offset, length))
        return kArkSeekError;
    const auto* in = static_cast<const uint8_t*>(data);
    int32_t page = offset / kPageSize;
    int32_t within = offset % kPageSize;
    const int64_t end = int64_t{offset} + length;
    while (int64_t{page} * kPageSize < end) {
        int32_t n = kPageSize;
        int32_t r = LoadPage(page, &n);
        if (r != 0 && r != kArkEndOfFile)
            return r;
        if (n < kPageSize)
            std::memset(page_.data() + n, 0, static_cast<size_t>(kPageSize - n));
        const int64_t pageEnd = int64_t{page} * kPageSize + kPageSize;
        const int32_t e =
            end >= pageEnd ? kPageSize : static_cast<int32_t>(end - int64_t{page} * kPageSize);
        std::memcpy(page_.data() + within, in, static_cast<size_t>(e - within));
        if ((r = StorePage(page, n >= kPageSize ? kPageSize : std::max(n, e))))
            return r;
        in += e - within;
        within = 0;
        ++page;
    }
    return 0;
}

}  // namespace ark
