// A StoreFile over a POSIX file descriptor (PlainFile). Files are
// created with mode 0600. An exclusive flock on the open file denies a second
// writer, in another process or another object of this one; readers that do
// not lock are not kept out.
#pragma once

#include <cstddef>

#include "arkstore/files/StoreFile.h"

namespace ark {

class PlainFile final : public StoreFile {
public:
    PlainFile() = default;
    ~PlainFile() override;
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    int32_t Create(const char16_t* path) override;
    int32_t Open(const char16_t* path) override;
    int32_t OpenReadOnly(const char16_t* path) override;
    void Close() override;
    int32_t Read(int32_t offset, void* buffer, int32_t length) override;
    int32_t Write(int32_t offset, const void* data, int32_t length) override;
    int32_t GetSize(int32_t* size) override;
    int32_t Flush() override;
    int32_t Truncate(int32_t size) override;
    // A private read-only mapping (mmap); the lock keeps other writers out.
    const uint8_t* MapStored(int32_t* size) override;
    void UnmapStored() override;

private:
    enum class Mode { kCreate, kOpen, kRead };
    int32_t OpenPath(const char16_t* path, Mode mode);

    int fd_ = -1;
    void* map_ = nullptr;
    size_t mapSize_ = 0;
};

}  // namespace ark
