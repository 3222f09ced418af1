/*
 * Presents a file of page-sized blocks, each enciphered with a CBC cipher, as one run of data
 * bytes; in the nonce layout each page starts with head_ random bytes and has span_ data bytes,
 * and its vector is hashed from a page key. Reads and writes go through a direct-mapped cache of
 * deciphered pages (page p in slot p % slots_). Write only marks slots dirty; StoreSlot and
 * WriteBack encipher and store them, and a failed store discards every dirty page. Around this sit
 * a rollback point for the last partial page, deciphering straight from a mapping of the stored
 * file, and keyed copies that die when a write touches their pages.
 */
#include "arkstore/files/EncryptedPageFile.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "arkstore/Arkstore.h"
#include "crypt/Crypt.h"
#include "secure/Wipe.h"

#include <sodium.h>

namespace ark {
namespace {

// The eight base bytes PageIv adds to; the ninth is the string's terminating NUL and is never
// read.
constexpr char kIvBase[9] = "Jm5+zP0c";

// Rounds up to the 8-byte block the CBC calls work on: 13 gives 16 and 16 stays 16.
int32_t RoundUp8(int32_t n) {
    return (n + 7) & ~7;
}

// Offsets past this cannot be addressed with int32 pages.
bool RangeValid(int32_t offset, int32_t length) {
    // The sum is taken in 64 bits so it cannot overflow; a zero length at a valid offset passes.
    return offset >= 0 && length >= 0 && int64_t{offset} + length <= INT32_MAX;
}

}  // namespace

// helper_ is a second cipher object, used only by the second thread in Preload and WriteBack;
// page_ is one page of scratch for enciphering a page and for DecipherMapped.
EncryptedPageFile::EncryptedPageFile(StoreFile* file, CAlgorithm* cipher)
    : file_(file), cipher_(cipher), helper_(CreateCryptAlgorithm(1, 1, 56)) {
    page_.Allocate(kPageSize);
}

EncryptedPageFile::~EncryptedPageFile() = default;

// Each vector byte is the base byte plus its index plus the page number, kept to its low 8 bits.
void EncryptedPageFile::PageIv(int32_t page, uint8_t iv[8]) {
    for (int i = 0; i < 8; ++i) {
        iv[i] = static_cast<uint8_t>(static_cast<uint8_t>(kIvBase[i]) + i + page);
    }
}

// The page number in little-endian order, hashed with libsodium's keyed BLAKE2b down to 8 bytes; a
// different page key gives different vectors, so the pages no longer decipher.
void EncryptedPageFile::KeyedPageIv(const uint8_t pageKey[kPageKeySize], int32_t page,
                                    uint8_t iv[8]) {
    const uint8_t number[4] = {static_cast<uint8_t>(page), static_cast<uint8_t>(page >> 8),
                               static_cast<uint8_t>(page >> 16), static_cast<uint8_t>(page >> 24)};
    crypto_generichash(iv, 8, number, sizeof number, pageKey, kPageKeySize);
}

// The cache and the cached size are dropped because page numbers and stored lengths mean something
// else under the other layout. With nonces, a null pageKey leaves the page key zeroed.
void EncryptedPageFile::SetLayout(bool nonce, const uint8_t* pageKey) {
    Forget();
    size_ = -1;
    head_ = nonce ? kNonceSize : 0;
    span_ = kPageSize - head_;
    if (!nonce) {
        pageKey_.Reset();
        return;
    }
    if (!pageKey_ && !pageKey_.Allocate(kPageKeySize))
        return;  // IvOf then uses no key: pages do not decipher
    if (pageKey != nullptr)
        std::memcpy(pageKey_.data(), pageKey, kPageKeySize);
    else
        pageKey_.Wipe();
}

// When the page key could not be allocated, the vector is hashed under kNoKey.
void EncryptedPageFile::IvOf(int32_t page, uint8_t iv[8]) const {
    static const uint8_t kNoKey[kPageKeySize] = {};
    if (head_ == 0)
        PageIv(page, iv);
    else
        KeyedPageIv(pageKey_ ? pageKey_.data() : kNoKey, page, iv);
}

// Counts each full page as span_ data bytes, and the last page as its stored bytes minus the
// nonce, never below zero. For example, a stored size of 2 pages plus 8 bytes with a 16-byte nonce
// gives 2 × span_, since 8 bytes do not cover that page's nonce.
int32_t EncryptedPageFile::DataSizeOf(int32_t stored) const {
    if (head_ == 0 || stored <= 0)
        return stored;
    const int32_t pages = (stored + kPageSize - 1) / kPageSize;
    return (pages - 1) * span_ + std::max(0, stored - (pages - 1) * kPageSize - head_);
}

// The inverse of DataSizeOf, with the last page rounded up to a whole block. For example, span_ +
// 5 data bytes give one full page plus RoundUp8(head_ + 5).
int32_t EncryptedPageFile::StoredSizeOf(int32_t data) const {
    if (head_ == 0 || data <= 0)
        return data;
    const int32_t pages = (data + span_ - 1) / span_;
    return (pages - 1) * kPageSize + RoundUp8(head_ + data - (pages - 1) * span_);
}

// Nothing is written back. Callers that must keep changes call WriteBack first, as ReserveCache
// and Truncate do.
void EncryptedPageFile::Forget() {
    DropAllCopies();
    cache_.Reset();
    slots_ = 0;
    cachedPage_.clear();
    cachedLength_.clear();
    loadedAt_.clear();
    dirty_.clear();
    dirtyCount_ = 0;
}

// A cache that is already at its bound, or has room for every page plus 16, is kept. Otherwise its
// dirty pages are stored, it is dropped and it is reallocated for the larger of size and the
// current size.
int32_t EncryptedPageFile::ReserveCache(int32_t size) {
    int32_t now = 0;
    if (int32_t r = Size(&now))
        return r;
    size = std::max(size, now);
    if (slots_ != 0) {
        if (slots_ >= kMaxCachePages || slots_ >= size / span_ + 16)
            return 0;
        if (int32_t r = WriteBack())
            return r;
        Forget();
    }
    return EnsureCache(size) ? 0 : kArkNoMemory;
}

// Stores the dirty pages, then keeps the stored length and the bytes from the last page boundary
// up to it. Only that partial page is copied; when the file ends on a boundary, the tail is empty.
int32_t EncryptedPageFile::MarkRollbackPoint() {
    ClearRollbackPoint();
    int32_t size = 0;
    if (int32_t r = WriteBack())
        return r;
    if (int32_t r = file_->GetSize(&size))
        return r;
    const int32_t pageStart = size / kPageSize * kPageSize;
    std::vector<uint8_t> tail(static_cast<size_t>(size - pageStart));
    if (!tail.empty()) {
        if (int32_t r = file_->Read(pageStart, tail.data(), static_cast<int32_t>(tail.size())))
            return r;
    }
    rollbackTail_ = std::move(tail);
    rollbackSize_ = size;
    return 0;
}

void EncryptedPageFile::ClearRollbackPoint() {
    rollbackSize_ = -1;
    rollbackTail_.clear();
}

// The mark is not cleared here, so a second RollBack restores the same point.
int32_t EncryptedPageFile::RollBack() {
    if (rollbackSize_ < 0)
        return 0;
    // Nothing dirty reaches the disk: what the batch changed is dropped.
    Forget();
    size_ = -1;
    // The page's old bytes first: CBC deciphers them on their own, so at no
    // moment does the file lose the blocks that were there before.
    const int32_t tailSize = static_cast<int32_t>(rollbackTail_.size());
    if (tailSize > 0) {
        if (int32_t r = file_->Write(rollbackSize_ - tailSize, rollbackTail_.data(), tailSize))
            return r;
    }
    if (int32_t r = file_->Truncate(rollbackSize_))
        return r;
    return file_->Flush();
}

// Every create or open starts with an empty cache and an unknown size, which is read from the file
// on first use.
int32_t EncryptedPageFile::Create(const char16_t* path) {
    Forget();
    size_ = -1;
    return file_->Create(path);
}
int32_t EncryptedPageFile::Open(const char16_t* path) {
    Forget();
    size_ = -1;
    return file_->Open(path);
}
int32_t EncryptedPageFile::OpenReadOnly(const char16_t* path) {
    Forget();
    size_ = -1;
    return file_->OpenReadOnly(path);
}
// The mapping is released before the cache is dropped. Dirty pages are not written back here.
void EncryptedPageFile::Close() {
    UnmapStored();
    Forget();
    ClearRollbackPoint();
    size_ = -1;
    file_->Close();
}
// size_ of -1 means unknown; the file's stored length is then converted to data bytes and kept.
int32_t EncryptedPageFile::Size(int32_t* size) {
    if (size_ < 0) {
        int32_t stored = 0;
        if (int32_t r = file_->GetSize(&stored))
            return r;
        size_ = DataSizeOf(stored);
    }
    *size = size_;
    return 0;
}
int32_t EncryptedPageFile::GetSize(int32_t* size) {
    return Size(size);
}
int32_t EncryptedPageFile::Flush() {
    if (int32_t r = WriteBack())
        return r;
    return file_->Flush();
}
int32_t EncryptedPageFile::Truncate(int32_t size) {
    UnmapStored();
    // Pages past the cut would be written back past it again.
    const int32_t r = WriteBack();
    Forget();
    size_ = -1;
    // The cut is converted to a stored length, so the last page keeps whole blocks. A failed
    // write-back still drops the cache but skips the truncate.
    return r != 0 ? r : file_->Truncate(StoredSizeOf(size));
}

// The slot count doubles from 16 until it reaches the bound or covers every page plus 16. For
// example, 100 pages need 116 slots, giving 16, 32, 64 and then 128.
bool EncryptedPageFile::EnsureCache(int32_t size) {
    if (slots_ != 0)
        return true;
    // Room for every page of the file and some growth, up to the bound.
    int32_t slots = 16;
    while (slots < kMaxCachePages && slots < size / span_ + 16)
        slots *= 2;
    if (!cache_.Allocate(size_t{kPageSize} * static_cast<size_t>(slots)))
        return false;
    slots_ = slots;
    cachedPage_.assign(static_cast<size_t>(slots), -1);
    cachedLength_.assign(static_cast<size_t>(slots), 0);
    loadedAt_.assign(static_cast<size_t>(slots), 0);
    dirty_.assign(static_cast<size_t>(slots), 0);
    dirtyCount_ = 0;
    return true;
}

// Reads and deciphers page into its slot with cipher.
int32_t EncryptedPageFile::LoadInto(CAlgorithm* cipher, int32_t page, int32_t size) {
    // The slot is marked empty first, so a failed read or decipher leaves no page claiming the
    // slot's bytes.
    const int32_t slot = page % slots_;
    uint8_t* clear = cache_.data() + size_t{kPageSize} * static_cast<size_t>(slot);
    cachedPage_[slot] = -1;
    const int32_t start = page * kPageSize;
    // The stored bytes of this page: a whole page, the rounded tail of the last page, or none past
    // the end. In the last case the slot is all zeros with length 0, which Write then fills.
    int32_t length = std::min(kPageSize, StoredSizeOf(size) - start);
    length = length <= 0 ? 0 : RoundUp8(length);
    if (length > 0) {
        if (int32_t r = file_->Read(start, clear, length))
            return r;
        uint8_t iv[8];
        IvOf(page, iv);
        cipher->SetIv(iv);
        cipher->mode = kCryptModeCbc;
        if (cipher->Decrypt(clear, length) != kCryptOk)
            return kArkIoError;
    }
    std::memset(clear + length, 0, static_cast<size_t>(kPageSize - length));
    cachedPage_[slot] = page;
    cachedLength_[slot] = length;
    loadedAt_[slot] = ++loads_;
    return 0;
}

// Direct-mapped: another page in the slot is evicted, and it is enciphered and stored first if it
// is dirty. n is the page's stored length including the nonce, and the slot reads as zero past it.
int32_t EncryptedPageFile::CachedPage(int32_t page, uint8_t** clear, int32_t* n) {
    int32_t size = 0;
    if (int32_t r = Size(&size))
        return r;
    if (!EnsureCache(size))
        return kArkNoMemory;
    const int32_t slot = page % slots_;
    *clear = cache_.data() + size_t{kPageSize} * static_cast<size_t>(slot);
    if (cachedPage_[slot] != page) {
        if (dirty_[slot] != 0) {
            if (int32_t r = StoreSlot(slot))
                return r;
        }
        if (int32_t r = LoadInto(cipher_.get(), page, size))
            return r;
    }
    *n = cachedLength_[slot];
    return 0;
}

// Best-effort. If the whole file does not fit in the cache, it returns 0 and pages load on demand.
// Dirty pages are stored first because the slots they sit in are overwritten.
int32_t EncryptedPageFile::Preload(bool helperKeyed) {
    int32_t size = 0;
    if (int32_t r = Size(&size))
        return r;
    const int32_t stored = StoredSizeOf(size);
    const int32_t pages = (stored + kPageSize - 1) / kPageSize;
    if (!EnsureCache(size) || pages > slots_)
        return 0;
    if (int32_t r = WriteBack())
        return r;
    for (int32_t p = 0; p < pages; ++p)
        cachedPage_[p] = -1;
    // Every page loaded here gets the same stamp, which LoadedAfter compares against.
    const uint64_t stamp = ++loads_;
    // Page p sits in slot p here: a thread's pages are one stretch of the
    // cache and of the file, read in one go and deciphered in place.
    auto load = [this, stored, stamp](CAlgorithm* cipher, int32_t first, int32_t last,
                                      int32_t* result) {
        // end stops at the rounded stored size, so only the last page may be short, and the whole
        // stretch is read in one call.
        const int32_t start = first * kPageSize;
        const int32_t end = std::min(last * kPageSize, RoundUp8(stored));
        uint8_t* clear = cache_.data() + static_cast<size_t>(start);
        if (end <= start || (*result = file_->Read(start, clear, end - start)) != 0)
            return;
        for (int32_t p = first; p < last; ++p) {
            const int32_t length = std::min(kPageSize, end - p * kPageSize);
            uint8_t* page = cache_.data() + size_t{kPageSize} * static_cast<size_t>(p);
            uint8_t iv[8];
            IvOf(p, iv);
            cipher->SetIv(iv);
            cipher->mode = kCryptModeCbc;
            if (cipher->Decrypt(page, length) != kCryptOk) {
                *result = kArkIoError;
                return;
            }
            std::memset(page + length, 0, static_cast<size_t>(kPageSize - length));
            cachedLength_[p] = length;
            cachedPage_[p] = p;
            loadedAt_[p] = stamp;
        }
    };
    int32_t mine = 0, theirs = 0;
    // A second thread is used only when the helper is keyed and there are at least 64 pages; the
    // first half goes to cipher_ and the rest to helper_.
    const int32_t half = helperKeyed && helper_ && pages >= 64 ? pages / 2 : pages;
    if (half == pages) {
        load(cipher_.get(), 0, pages, &mine);
    } else {
        // The pages are the threads' own slots and the file is read with
        // positioned reads: the two share nothing but the file.
        std::thread second([&] {
            load(helper_.get(), half, pages, &theirs);
            // Clear bytes of the pages it deciphered must not stay in its
            // stack, which the C library keeps for the next thread.
            secure::WipeUnusedStack();
        });
        load(cipher_.get(), 0, half, &mine);
        second.join();
    }
    // The first thread's error is reported ahead of the second's.
    return mine != 0 ? mine : theirs;
}

// Enciphers a copy into out, so the cache keeps the clear page. Rounding n up reads past the
// cached length, where the slot is zero.
int32_t EncryptedPageFile::EncipherPage(CAlgorithm* cipher, int32_t page, const uint8_t* clear,
                                        int32_t n, uint8_t* out) const {
    n = RoundUp8(n);
    std::memcpy(out, clear, static_cast<size_t>(n));
    // Every write of a page gets a nonce of its own: the rest of the page is
    // chained to it, so no two writes share a vector.
    if (head_ != 0)
        randombytes_buf(out, static_cast<size_t>(head_));
    uint8_t iv[8];
    IvOf(page, iv);
    cipher->SetIv(iv);
    cipher->mode = kCryptModeCbc;
    return cipher->Encrypt(out, n) == kCryptOk ? 0 : kArkIoError;
}

// Called when a store fails: every dirty page leaves the cache, so its changes are lost and it is
// reloaded from disk on next use.
void EncryptedPageFile::DropDirty() {
    for (int32_t slot = 0; dirtyCount_ > 0 && slot < slots_; ++slot) {
        if (dirty_[slot] == 0)
            continue;
        dirty_[slot] = 0;
        cachedPage_[slot] = -1;
        --dirtyCount_;
    }
    dirtyCount_ = 0;
    size_ = -1;  // the disk may end before the pages that were appended
}

// Enciphers into the shared page_ scratch, which is wiped whether the write succeeds or fails.
int32_t EncryptedPageFile::StoreSlot(int32_t slot) {
    const int32_t page = cachedPage_[slot];
    const int32_t n = cachedLength_[slot];
    const uint8_t* clear = cache_.data() + size_t{kPageSize} * static_cast<size_t>(slot);
    int32_t r = EncipherPage(cipher_.get(), page, clear, n, page_.data());
    if (r == 0)
        r = file_->Write(page * kPageSize, page_.data(), RoundUp8(n));
    page_.Wipe();
    if (r != 0) {
        DropDirty();
        return r;
    }
    dirty_[slot] = 0;
    --dirtyCount_;
    return 0;
}

// Stores every dirty page. On any failure all dirty pages are discarded (DropDirty) and the error
// is returned; on success no slot stays dirty.
int32_t EncryptedPageFile::WriteBack() {
    if (dirtyCount_ == 0)
        return 0;
    if (!run_ && !run_.Allocate(size_t{kPageSize} * kRunPages))
        return kArkNoMemory;
    // The dirty pages in page order; a run of adjacent ones goes out in one
    // write. Only the last page of the file may be shorter than a page, so a
    // run never has a gap.
    std::vector<int32_t> pages;
    pages.reserve(static_cast<size_t>(dirtyCount_));
    for (int32_t slot = 0; slot < slots_; ++slot) {
        if (dirty_[slot] != 0)
            pages.push_back(cachedPage_[slot]);
    }
    // Sorting makes adjacent pages neighbours. For example, pages 9, 4, 6 and 5 go out as two
    // writes, 4–6 and 9.
    std::sort(pages.begin(), pages.end());
    auto clearOf = [this](int32_t page) {
        return cache_.data() + size_t{kPageSize} * static_cast<size_t>(page % slots_);
    };
    auto lengthOf = [this](int32_t page) { return RoundUp8(cachedLength_[page % slots_]); };
    // Many pages (a database written whole) and a keyed helper: the second
    // half is enciphered on a second thread while this one enciphers and
    // writes the first, and is written after it. The writes are the same,
    // in the same order, as on one thread; only this thread writes.
    size_t split = pages.size();
    secure::SecureBuffer ahead;
    std::vector<size_t> aheadAt;
    int32_t theirs = 0;
    std::thread second;
    if (pages.size() >= 64 && helper_ && helper_->HasKey() == 1) {
        const size_t half = pages.size() / 2;
        // Prefix sums of the rounded lengths of the second half give each page's offset in ahead.
        // For example, lengths of a full page, a full page and 24 give offsets 0, one page, two
        // pages, and a total of two pages plus 24. Adjacent pages are therefore adjacent in ahead,
        // and a run is written straight from it.
        aheadAt.resize(pages.size() - half + 1, 0);
        for (size_t i = half; i < pages.size(); ++i)
            aheadAt[i - half + 1] = aheadAt[i - half] + static_cast<size_t>(lengthOf(pages[i]));
        if (ahead.Allocate(aheadAt.back())) {
            try {
                second = std::thread([&, half] {
                    for (size_t i = half; theirs == 0 && i < pages.size(); ++i)
                        theirs = EncipherPage(helper_.get(), pages[i], clearOf(pages[i]),
                                              lengthOf(pages[i]), ahead.data() + aheadAt[i - half]);
                    // Clear bytes must not stay in its stack, which the C
                    // library keeps for the next thread.
                    secure::WipeUnusedStack();
                });
                split = half;
            } catch (const std::system_error&) {
                // No thread to be had: this one enciphers every page.
            }
        }
    }
    int32_t r = 0;
    // Reaching split joins the second thread before any of its pages is used, and takes up its
    // error.
    for (size_t i = 0; r == 0 && i < pages.size();) {
        if (i == split) {
            second.join();
            r = theirs;
            if (r != 0)
                break;
        }
        const int32_t first = pages[i];
        const bool enciphered = i >= split;
        const uint8_t* from = enciphered ? ahead.data() + aheadAt[i - split] : run_.data();
        int32_t bytes = 0;
        int32_t count = 0;
        // A run stops at a gap, at kRunPages, at a short page, or at split, so it never mixes
        // pages from run_ with pages from ahead.
        while (i < pages.size() && pages[i] == first + count && count < kRunPages &&
               (i != split || count == 0)) {
            const int32_t n = lengthOf(pages[i]);
            if (!enciphered && (r = EncipherPage(cipher_.get(), pages[i], clearOf(pages[i]), n,
                                                 run_.data() + bytes)) != 0)
                break;
            bytes += n;
            ++count;
            ++i;
            if (n < kPageSize)
                break;
        }
        if (r == 0)
            r = file_->Write(first * kPageSize, from, bytes);
    }
    // After an early break the second thread is still joined before ahead and the pages vector it
    // reads go out of scope.
    if (second.joinable())
        second.join();
    run_.Wipe();
    if (r != 0) {
        DropDirty();
        return r;
    }
    std::fill(dirty_.begin(), dirty_.end(), 0);
    dirtyCount_ = 0;
    return 0;
}

// Writes every page, enciphered under other, to target at the same offsets. The pages are taken
// through the cache, so changes not yet stored are included. In the nonce layout each page gets a
// fresh nonce and vectors from otherPageKey, and without that key it returns kArkNotOpen.
int32_t EncryptedPageFile::ReencipherTo(StoreFile* target, CAlgorithm* other,
                                        const uint8_t* otherPageKey) {
    int32_t size = 0;
    if (int32_t r = Size(&size))
        return r;
    if (head_ != 0 && otherPageKey == nullptr)
        return kArkNotOpen;
    int32_t result = 0;
    const int32_t stored = StoredSizeOf(size);
    for (int32_t page = 0; result == 0 && int64_t{page} * kPageSize < stored; ++page) {
        uint8_t* clear = nullptr;
        int32_t n = 0;
        if ((result = CachedPage(page, &clear, &n)))
            break;
        std::memcpy(page_.data(), clear, static_cast<size_t>(n));
        uint8_t iv[8];
        if (head_ == 0) {
            PageIv(page, iv);
        } else {
            randombytes_buf(page_.data(), static_cast<size_t>(head_));
            KeyedPageIv(otherPageKey, page, iv);
        }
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

// Gives a pointer into the cache, without copying, when the range lies inside one page and inside
// its stored bytes; otherwise it returns false. A later call that loads another page into the same
// slot changes those bytes.
bool EncryptedPageFile::PeekInPage(int32_t offset, int32_t length, const uint8_t** clear) {
    if (offset < 0 || length <= 0)
        return false;
    const int32_t within = head_ + offset % span_;
    if (within + length > kPageSize)
        return false;
    uint8_t* bytes = nullptr;
    int32_t n = 0;
    if (CachedPage(offset / span_, &bytes, &n) != 0 || within + length > n)
        return false;
    *clear = bytes + within;
    return true;
}

// Copies page by page, each piece starting after the nonce. A page with no data bytes past its
// nonce ends the read with kArkEndOfFile.
int32_t EncryptedPageFile::Read(int32_t offset, void* buffer, int32_t length) {
    if (!RangeValid(offset, length))
        return kArkSeekError;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t page = offset / span_;
    int32_t within = offset % span_;  // in data bytes of the page
    const int64_t end = int64_t{offset} + length;
    while (int64_t{page} * span_ < end) {
        const int32_t k = static_cast<int32_t>(
            std::min<int64_t>(span_ - within, end - (int64_t{page} * span_ + within)));
        uint8_t* clear = nullptr;
        int32_t n = 0;
        if (int32_t r = CachedPage(page, &clear, &n))
            return r;
        if (n <= head_)
            return kArkEndOfFile;
        // A page shorter than wanted (end of file inside it) reads as zeros;
        // the cached page is zero past its length.
        std::memcpy(out, clear + head_ + within, static_cast<size_t>(k));
        out += k;
        within = 0;
        ++page;
    }
    return 0;
}

// Keyed copies on the pages touched are dropped before any byte changes.
int32_t EncryptedPageFile::Write(int32_t offset, const void* data, int32_t length) {
    if (!RangeValid(offset, length))
        return kArkSeekError;
    if (!copies_.empty() && length > 0)
        DropCopies(offset / span_, (offset + length - 1) / span_);
    const auto* in = static_cast<const uint8_t*>(data);
    int32_t page = offset / span_;
    int32_t within = offset % span_;  // in data bytes of the page
    const int64_t end = int64_t{offset} + length;
    while (int64_t{page} * span_ < end) {
        uint8_t* clear = nullptr;
        int32_t n = 0;
        if (int32_t r = CachedPage(page, &clear, &n))
            return r;
        const int64_t pageEnd = int64_t{page} * span_ + span_;
        // e is where this write ends within the page's data bytes: the page's end or the write's
        // end.
        const int32_t e =
            end >= pageEnd ? span_ : static_cast<int32_t>(end - int64_t{page} * span_);
        std::memcpy(clear + head_ + within, in, static_cast<size_t>(e - within));
        // The stored length only grows and is rounded to a block. For example, with no nonce, 5
        // bytes written at offset 0 of an empty file give a length of 8, and size_ becomes 8.
        const int32_t stored = RoundUp8(std::max(n, head_ + e));
        const int32_t slot = page % slots_;
        cachedLength_[slot] = stored;
        if (dirty_[slot] == 0) {
            dirty_[slot] = 1;
            ++dirtyCount_;
        }
        size_ = std::max(size_, page * span_ + stored - head_);
        in += e - within;
        within = 0;
        ++page;
    }
    return 0;
}

// Dirty pages are stored first, so the mapping holds every change made so far.
bool EncryptedPageFile::MapStored() {
    UnmapStored();
    if (WriteBack() != 0)
        return false;
    mapped_ = file_->MapStored(&mappedSize_);
    return mapped_ != nullptr;
}

// page_ is wiped because DecipherMapped, through ReadForCheck, leaves clear bytes in it.
void EncryptedPageFile::UnmapStored() {
    if (mapped_ != nullptr) {
        file_->UnmapStored();
        page_.Wipe();
    }
    mapped_ = nullptr;
    mappedSize_ = 0;
}

// Deciphers only the blocks covering the range, one page at a time, into scratch, which must hold
// a page. For example, with no nonce, 6 bytes at 13 within a page give a = 13 and b = 19; blocks
// 8..24 are deciphered with stored bytes 0..7 as the vector, and 6 bytes are copied from scratch +
// 5.
int32_t EncryptedPageFile::DecipherMapped(CAlgorithm* cipher, int32_t offset, int32_t length,
                                          uint8_t* out, uint8_t* scratch) const {
    if (mapped_ == nullptr)
        return kArkNotOpen;
    if (!RangeValid(offset, length))
        return kArkSeekError;
    while (length > 0) {
        const int32_t page = offset / span_;
        // Stored bytes a .. b - 1 of the page, widened to whole cipher blocks.
        const int32_t a = head_ + offset % span_;
        const int32_t b = std::min(kPageSize, a + length);
        const int32_t from = a & ~7, to = RoundUp8(b);
        const int64_t base = int64_t{page} * kPageSize;
        if (base + to > mappedSize_)
            return kArkEndOfFile;
        const uint8_t* stored = mapped_ + base;
        // CBC: a block deciphers with the one stored before it, the first
        // with the page's vector.
        uint8_t iv[8];
        if (from == 0)
            IvOf(page, iv);
        else
            std::memcpy(iv, stored + from - 8, 8);
        cipher->SetIv(iv);
        cipher->mode = kCryptModeCbc;
        if (cipher->DecryptTo(stored + from, scratch, to - from) != kCryptOk)
            return kArkIoError;
        std::memcpy(out, scratch + (a - from), static_cast<size_t>(b - a));
        out += b - a;
        offset += b - a;
        length -= b - a;
    }
    return 0;
}

void EncryptedPageFile::DropAllCopies() {
    copyBytes_.Reset();
    copies_.clear();
    copyByKey_.clear();
    copyPages_.clear();
    copyPagesSorted_ = true;
}

// Without a mapping the read goes through the cache; with one, it is deciphered from the mapped
// stored bytes using page_ as scratch.
int32_t EncryptedPageFile::ReadForCheck(int32_t offset, void* buffer, int32_t length) {
    if (mapped_ == nullptr)
        return Read(offset, buffer, length);
    return DecipherMapped(cipher_.get(), offset, length, static_cast<uint8_t*>(buffer),
                          page_.data());
}

// Any earlier copies are dropped and their bytes freed; a size of zero or a failed allocation
// gives null.
uint8_t* EncryptedPageFile::ReserveCopies(size_t bytes) {
    DropAllCopies();
    return bytes > 0 && copyBytes_.Allocate(bytes) ? copyBytes_.data() : nullptr;
}

// Only records where the copy lies in copyBytes_ and which data pages its blocks cover. A range
// outside the buffer, or a key already present, is ignored.
void EncryptedPageFile::AddCopy(int32_t key, size_t at, int32_t length, const int32_t* blocks,
                                int32_t count, int32_t blockSize) {
    if (!copyBytes_ || at + static_cast<size_t>(length) > copyBytes_.size())
        return;
    const auto index = static_cast<int32_t>(copies_.size());
    if (!copyByKey_.emplace(key, index).second)
        return;
    copies_.push_back({at, length, true});
    for (int32_t k = 0; k < count; ++k) {
        const int32_t last = (blocks[k] + blockSize - 1) / span_;
        for (int32_t p = blocks[k] / span_; p <= last; ++p)
            copyPages_.emplace_back(p, index);
    }
    copyPagesSorted_ = false;
}

// True unless every page of the range is in the cache and was loaded no later than stamp. With no
// cache or an empty range it answers true.
bool EncryptedPageFile::LoadedAfter(int32_t offset, int32_t length, uint64_t stamp) const {
    if (slots_ == 0 || offset < 0 || length <= 0)
        return true;
    for (int32_t page = offset / span_; page <= (offset + length - 1) / span_; ++page) {
        const int32_t slot = page % slots_;
        if (cachedPage_[slot] != page || loadedAt_[slot] > stamp)
            return true;
    }
    return false;
}

// A copy is returned only while alive and when the caller asks for the length it was recorded
// with.
const uint8_t* EncryptedPageFile::FindCopy(int32_t key, int32_t length) const {
    if (copies_.empty())
        return nullptr;
    const auto found = copyByKey_.find(key);
    if (found == copyByKey_.end())
        return nullptr;
    const Copy& copy = copies_[static_cast<size_t>(found->second)];
    return copy.alive && copy.length == length ? copyBytes_.data() + copy.at : nullptr;
}

// Pairs are sorted lazily. -1 sorts before every index, so lower_bound lands on the first pair of
// page first. The bytes of each dropped copy are wiped.
void EncryptedPageFile::DropCopies(int32_t first, int32_t last) {
    if (!copyPagesSorted_) {
        std::sort(copyPages_.begin(), copyPages_.end());
        copyPagesSorted_ = true;
    }
    auto it = std::lower_bound(copyPages_.begin(), copyPages_.end(), std::make_pair(first, -1));
    for (; it != copyPages_.end() && it->first <= last; ++it) {
        Copy& copy = copies_[static_cast<size_t>(it->second)];
        if (copy.alive) {
            copy.alive = false;
            secure::Wipe(copyBytes_.data() + copy.at, static_cast<size_t>(copy.length));
        }
    }
}

}  // namespace ark
