// The data file (EncryptedPageFile): clear offsets over 1024-byte
// pages, each enciphered on its own in CBC mode with the vector PageIv(p).
// Every Write re-reads, re-enciphers, rewrites and flushes each page it
// touches. The data key is set on cipher() by the password operations.
#pragma once

#include <cstdint>

#include "arkstore/files/StoreFile.h"
#include "secure/SecureBuffer.h"

class CAlgorithm;

namespace ark {

class EncryptedPageFile final : public StoreFile {
public:
    static constexpr int32_t kPageSize = 1024;

    // Takes ownership of file and cipher (either may be null: Valid() is then
    // false and the object is fit only for deletion).
    EncryptedPageFile(StoreFile* file, CAlgorithm* cipher);
    ~EncryptedPageFile() override;
    EncryptedPageFile(const EncryptedPageFile&) = delete;
    EncryptedPageFile& operator=(const EncryptedPageFile&) = delete;

    bool Valid() const { return file_ != nullptr && cipher_ != nullptr && page_; }
    CAlgorithm* cipher() { return cipher_; }

    int32_t Create(const char16_t* path) override;
    int32_t Open(const char16_t* path) override;
    int32_t OpenReadOnly(const char16_t* path) override;
    void Close() override;
    int32_t Read(int32_t offset, void* buffer, int32_t length) override;
    int32_t Write(int32_t offset, const void* data, int32_t length) override;
    int32_t GetSize(int32_t* size) override;
    int32_t Flush() override;
    int32_t Truncate(int32_t size) override;

    // Writes every page of this file, deciphered with cipher() and
    // enciphered with other, to the same offsets of target (not flushed).
    int32_t ReencipherTo(StoreFile* target, CAlgorithm* other);

    // The 8-byte vector of page p.
    static void PageIv(int32_t page, uint8_t iv[8]);

private:
    int32_t ReadPages(int32_t offset, void* buffer, int32_t length);
    int32_t LoadPage(int32_t page, int32_t* n);
    int32_t StorePage(int32_t page, int32_t n);

    StoreFile* file_;
    CAlgorithm* cipher_;
    // The page being deciphered or enciphered: guarded memory, wiped after use.
    secure::SecureBuffer page_;
};

}  // namespace ark
