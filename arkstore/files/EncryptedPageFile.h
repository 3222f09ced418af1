// The data file (EncryptedPageFile): clear offsets over 1024-byte
// pages, each enciphered on its own in CBC mode with the vector PageIv(p).
// In the layout of format 3 each stored page starts with 8 fresh random
// bytes and holds 1016 data bytes; Read, Write, GetSize and Truncate then
// count data offsets, and the vector comes from a page key (SetLayout).
// Write changes the clear page in the cache and marks it dirty; WriteBack
// enciphers each dirty page once and writes runs of adjacent pages in one
// write each, in no particular order, and Flush does that and then flushes.
// So an operation that changes several blocks of a page writes the page
// once, and one flush covers all of them. (A dirty page that must leave the
// cache early, in a file larger than the cache, is written at that moment.)
// Deciphered pages are kept in a bounded cache of guarded memory (one read
// and one decipher per miss); the file's size is kept while it is open,
// since the database's lock keeps every other writer out. The data key is
// set on cipher() by the password operations, which then call Forget().
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "arkstore/files/StoreFile.h"
#include "crypt/Crypt.h"
#include "secure/SecureBuffer.h"

namespace ark {

class EncryptedPageFile final : public StoreFile {
public:
    static constexpr int32_t kPageSize = 1024;
    static constexpr int32_t kNonceSize = 8;
    static constexpr int32_t kPageKeySize = 32;

    // Takes ownership of file and cipher (either may be null: Valid() is then
    // false and the object is fit only for deletion).
    EncryptedPageFile(StoreFile* file, CAlgorithm* cipher);
    ~EncryptedPageFile() override;
    EncryptedPageFile(const EncryptedPageFile&) = delete;
    EncryptedPageFile& operator=(const EncryptedPageFile&) = delete;

    bool Valid() const { return file_ != nullptr && cipher_ != nullptr && page_; }
    // Format 2 (nonce false): data offsets are file offsets, vectors come
    // from PageIv. Format 3: a nonce heads every page, vectors come from the
    // page key (32 bytes, copied; null until the data key is known, when
    // only sizes are of use). Drops the cache.
    void SetLayout(bool nonce, const uint8_t* pageKey);
    CAlgorithm* cipher() { return cipher_.get(); }
    // A second cipher for Preload's second thread; it needs the same key as
    // cipher(). Null when it could not be made (Preload then uses one).
    CAlgorithm* helperCipher() { return helper_.get(); }

    // Deciphers every page of the file into the cache, on two threads when
    // helperCipher() has the key: the first pass over a database costs the
    // deciphering once, split over two cores. Does nothing when the cache
    // cannot hold every page.
    int32_t Preload(bool helperKeyed);

    int32_t Create(const char16_t* path) override;
    int32_t Open(const char16_t* path) override;
    int32_t OpenReadOnly(const char16_t* path) override;
    void Close() override;
    int32_t Read(int32_t offset, void* buffer, int32_t length) override;
    int32_t Write(int32_t offset, const void* data, int32_t length) override;
    int32_t GetSize(int32_t* size) override;
    // Writes back, then flushes the file.
    int32_t Flush() override;
    int32_t Truncate(int32_t size) override;

    // Enciphers and writes every dirty page (not flushed), on two threads
    // when there are many and helperCipher() has the key. After an error
    // the pages that were dirty are dropped from the cache, so that reads
    // see what the disk holds.
    int32_t WriteBack();

    // The clear bytes offset .. offset + length - 1, when they lie inside one
    // page and its stored length: a pointer into the cache, valid until the
    // next call on this object. False otherwise (Read then answers).
    bool PeekInPage(int32_t offset, int32_t length, const uint8_t** clear);

    // Drops every cached page and every kept copy (wiped): after a new key,
    // and on Close.
    void Forget();

    // The stored file mapped for reading (StoreFile::MapStored), so that a
    // first pass deciphers only the bytes it needs, on several threads, with
    // no copy of the file. False when the file cannot be mapped. Writing
    // back first: the mapping must show what the cache holds.
    bool MapStored();
    void UnmapStored();
    // Deciphers the data bytes offset .. offset + length - 1 from the mapping
    // into out with cipher (keyed as cipher() is), using scratch (kPageSize
    // bytes of the caller's, left holding clear bytes): only the cipher
    // blocks that hold them and the one before each run are touched. Safe on
    // several threads with one cipher and one scratch each. kArkEndOfFile
    // past the stored bytes, kArkNotOpen without a mapping.
    int32_t DecipherMapped(CAlgorithm* cipher, int32_t offset, int32_t length, uint8_t* out,
                           uint8_t* scratch) const;
    // Reads data bytes for the check on the calling thread: from the
    // mapping with cipher() while there is one (the page buffer the
    // scratch, wiped when the mapping goes), else through the cache (Read).
    int32_t ReadForCheck(int32_t offset, void* buffer, int32_t length);

    // Clear copies of whole records, which the first pass has deciphered
    // anyway: later reads take them instead of deciphering whole pages
    // again. ReserveCopies gives guarded room for bytes (false: none);
    // the caller fills it and names each copy by a key (the record's first
    // block) and the data offsets of the blockSize-byte blocks it came from.
    // Any write to a page one of them touches drops that copy; Forget drops
    // all.
    uint8_t* ReserveCopies(size_t bytes);
    void AddCopy(int32_t key, size_t at, int32_t length, const int32_t* blocks, int32_t count,
                 int32_t blockSize);
    // The copy of length bytes kept under key, or null.
    const uint8_t* FindCopy(int32_t key, int32_t length) const;

    // Every load of a page from the disk into the cache counts one on from
    // 1: Loads() is the count so far. LoadedAfter tells whether a page that
    // holds data bytes offset .. offset + length - 1 was loaded after the
    // count stamp, or is not in the cache (bytes read before it may differ).
    uint64_t Loads() const { return loads_; }
    bool LoadedAfter(int32_t offset, int32_t length, uint64_t stamp) const;
    // Sizes the cache for a file about to grow to `size` data bytes (a
    // database written whole), up to the cache's bound, so that the pages
    // written stay in it: a smaller cache in use is written back and dropped
    // first. 0, or an error (kArkNoMemory: the cache is then sized again at
    // its next use, as usual).
    int32_t ReserveCache(int32_t size);

    // Notes the file's size and the stored (enciphered) bytes of its last
    // page when that page is partial, after writing back what is dirty:
    // RollBack puts the file back as it is now, as long as only appended
    // bytes change in between. Without a point (none marked, or marking
    // failed) RollBack does nothing.
    int32_t MarkRollbackPoint();
    // Drops every cached page, cuts the file back to the marked size, puts
    // back the last partial page's stored bytes and flushes. The point
    // stays until the next MarkRollbackPoint or ClearRollbackPoint.
    int32_t RollBack();
    void ClearRollbackPoint();

    // Writes every page of this file, deciphered with cipher() and
    // enciphered with other, to the same offsets of target (not flushed); in
    // the nonce layout under otherPageKey, with fresh nonces.
    int32_t ReencipherTo(StoreFile* target, CAlgorithm* other,
                         const uint8_t* otherPageKey = nullptr);

    // The 8-byte vector of page p in format 2.
    static void PageIv(int32_t page, uint8_t iv[8]);
    // The 8-byte vector of page p in format 3: BLAKE2b-64 keyed with the
    // page key, of p as 4 little-endian bytes.
    static void KeyedPageIv(const uint8_t pageKey[kPageKeySize], int32_t page, uint8_t iv[8]);

private:
    // The cache holds up to this many pages (8 MiB: every page of a safe of
    // 10,000 cards); it is sized to the file when first used.
    static constexpr int32_t kMaxCachePages = 8192;
    // WriteBack writes at most this many adjacent pages at once.
    static constexpr int32_t kRunPages = 16;

    // The clear bytes of page p in the cache: *n valid bytes (a multiple of
    // 8, 0 for a page past the end of the file).
    int32_t CachedPage(int32_t page, uint8_t** clear, int32_t* n);
    // Enciphers the n clear bytes of page p into out (n rounded up to 8)
    // with cipher (cipher_, or helper_ on WriteBack's second thread).
    int32_t EncipherPage(CAlgorithm* cipher, int32_t page, const uint8_t* clear, int32_t n,
                         uint8_t* out) const;
    // Writes the dirty page in slot alone (when it must leave the cache).
    int32_t StoreSlot(int32_t slot);
    // Drops every dirty page from the cache after a failed write.
    void DropDirty();
    int32_t Size(int32_t* size);
    // The vector of page p in this file's layout.
    void IvOf(int32_t page, uint8_t iv[8]) const;
    // Data bytes <-> stored bytes in this file's layout.
    int32_t DataSizeOf(int32_t stored) const;
    int32_t StoredSizeOf(int32_t data) const;
    bool EnsureCache(int32_t size);
    // Drops the copies that came from data pages first .. last.
    void DropCopies(int32_t first, int32_t last);
    // Drops every copy and frees their room (wiped).
    void DropAllCopies();
    int32_t LoadInto(CAlgorithm* cipher, int32_t page, int32_t size);

    std::unique_ptr<StoreFile> file_;
    std::unique_ptr<CAlgorithm> cipher_;
    std::unique_ptr<CAlgorithm> helper_;
    // The page being enciphered: guarded memory, wiped after use.
    secure::SecureBuffer page_;
    // Clear pages, direct-mapped by page number: slots_ of them.
    secure::SecureBuffer cache_;
    int32_t slots_ = 0;
    std::vector<int32_t> cachedPage_;
    std::vector<int32_t> cachedLength_;
    std::vector<uint64_t> loadedAt_;  // by slot: the load that brought its page
    uint64_t loads_ = 0;
    // Slots whose clear page differs from the disk, and their number.
    std::vector<uint8_t> dirty_;
    int32_t dirtyCount_ = 0;
    // Enciphered pages on their way to the disk (guarded, wiped after use).
    secure::SecureBuffer run_;
    int32_t size_ = -1;  // data bytes; -1: not known yet
    // The layout: nonce bytes at the head of each page (0 or 8), data bytes
    // per page, and the page key of the nonce layout.
    int32_t head_ = 0;
    int32_t span_ = kPageSize;
    secure::SecureBuffer pageKey_;
    // The rollback point: the stored size (-1: none) and the stored bytes of
    // the last page from its start, when it is partial.
    int32_t rollbackSize_ = -1;
    std::vector<uint8_t> rollbackTail_;
    // The mapping of the stored file while a first pass reads it.
    const uint8_t* mapped_ = nullptr;
    int32_t mappedSize_ = 0;
    // Kept copies: their bytes, where each lies, by key, and (page, copy)
    // pairs sorted by page for the writes that drop them.
    struct Copy {
        size_t at;
        int32_t length;
        bool alive;
    };
    secure::SecureBuffer copyBytes_;
    std::vector<Copy> copies_;
    std::unordered_map<int32_t, int32_t> copyByKey_;
    std::vector<std::pair<int32_t, int32_t>> copyPages_;
    bool copyPagesSorted_ = true;
};

}  // namespace ark
