// The one file interface of the engine. PlainFile and
// EncryptedPageFile implement it; tests put their own implementations below
// EncryptedPageFile to fail or "crash" at any write, truncate or flush.
//
// Except Close, every operation returns 0 or an error code of Arkstore.h.
// Offsets and sizes are bytes; for EncryptedPageFile, Read and Write work in
// clear offsets and the others in offsets of the enciphered file.
#pragma once

#include <cstdint>

namespace ark {

class StoreFile {
public:
    virtual ~StoreFile() = default;

    // Create replaces an existing file; Open needs one. Both deny a second
    // writer of the same file while this object holds it open.
    virtual int32_t Create(const char16_t* path) = 0;
    virtual int32_t Open(const char16_t* path) = 0;
    // Opens an existing file for reading only, beside other readers; a
    // writer is refused (-19) and refuses it in turn.
    virtual int32_t OpenReadOnly(const char16_t* path) = 0;
    virtual void Close() = 0;
    // A read that finds fewer bytes than asked is not an error; the missing
    // bytes of the buffer are zero.
    virtual int32_t Read(int32_t offset, void* buffer, int32_t length) = 0;
    virtual int32_t Write(int32_t offset, const void* data, int32_t length) = 0;
    virtual int32_t GetSize(int32_t* size) = 0;
    // Durable: returns once the written bytes are on stable storage.
    virtual int32_t Flush() = 0;
    virtual int32_t Truncate(int32_t size) = 0;
    // The file's bytes in memory for reading, valid until UnmapStored, Close
    // or any write: a first pass over a large file then reads no copy of it.
    // Null when the file cannot be mapped (the caller reads instead).
    virtual const uint8_t* MapStored(int32_t* size) {
        *size = 0;
        return nullptr;
    }
    virtual void UnmapStored() {}
};

// Makes the plain files of one database object. The engine asks for one file
// per role; tests hand the engine a factory of their own.
enum class FileRole { kIndex, kJournal, kData, kCopy, kLock, kNewIndex, kNewData };

// The folder operations count as writes for fault injection, like a file's
// Write, Truncate and Flush.
class StoreFileFactory {
public:
    virtual ~StoreFileFactory() = default;
    // Returns a closed file object owned by the caller, or null (out of memory).
    virtual StoreFile* NewFile(FileRole role) = 0;
    // 1 when a file exists at path, 0 when not.
    virtual int32_t Exists(const char16_t* path) = 0;
    // Puts the file from in place of the file to in one step (rename(2)): at
    // every moment to names the old file or the new one. Neither is open.
    virtual int32_t Rename(const char16_t* from, const char16_t* to) = 0;
    // Removes the file; 0 also when there is none.
    virtual int32_t Remove(const char16_t* path) = 0;
    // Durable: the names in the folder of path (created, renamed, removed)
    // survive a power loss from here on.
    virtual int32_t FlushFolder(const char16_t* path) = 0;
    // Whether its files may be used from two threads at once (one file per
    // thread): the engine then flushes the data file beside the journal and
    // finishes a save's last flush in the background. Factories that count
    // or fake operations answer no and get one fixed order.
    virtual bool AllowsThreads() const { return false; }
};

// The factory of real POSIX files (PlainFile). Lives for the whole process.
StoreFileFactory* DefaultFileFactory();

}  // namespace ark
