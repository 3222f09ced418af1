/*
 * Gives the engine real POSIX files. Each path is converted from UTF-16 to UTF-8 and opened
 * without following a symbolic link, under a non-blocking flock: shared for read-only opens,
 * exclusive for writers. Reads and writes use pread/pwrite loops at explicit offsets, so there is
 * no shared file position. The factory hands out a PlainFile for every role and does the name
 * operations: exists, rename, remove and flushing a folder.
 */
#include "arkstore/files/PlainFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "arkstore/Arkstore.h"
#include "arkstore/util/Utf16.h"

namespace ark {
namespace {

// Maps the errno of a failed open to an engine code: a missing file or a non-folder in the path
// means the path is not found; anything else means the open failed.
int32_t OpenError(int error) {
    return (error == ENOENT || error == ENOTDIR) ? kArkPathNotFound
                                                 : kArkOpenFailed;  // ELOOP: a link
}

class PlainFileFactory final : public StoreFileFactory {
public:
    bool AllowsThreads() const override { return true; }
    StoreFile* NewFile(FileRole) override { return new (std::nothrow) PlainFile(); }

    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // missing.
    int32_t Exists(const char16_t* path) override {
        struct stat st;
        return ::lstat(Utf16ToUtf8(path).c_str(), &st) == 0 ? 1 : 0;
    }

    int32_t Rename(const char16_t* from, const char16_t* to) override {
        return ::rename(Utf16ToUtf8(from).c_str(), Utf16ToUtf8(to).c_str()) == 0 ? 0 : kArkIoError;
    }

    // A file that is already gone counts as removed, as the interface requires.
    int32_t Remove(const char16_t* path) override {
        if (::unlink(Utf16ToUtf8(path).c_str()) == 0 || errno == ENOENT)
            return 0;
        return kArkIoError;
    }

    int32_t FlushFolder(const char16_t* path) override {
        std::string folder = Utf16ToUtf8(path);
        const size_t slash = folder.find_last_of('/');
        // Takes the folder that holds path: "a/b/c" gives "a/b", "c" gives ".", and "/c" gives
        // "/".
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return kArkIoError;
        // An fsync on the folder's descriptor makes its entries (created, renamed, removed names)
        // durable.
        const int r = ::fsync(fd);
        ::close(fd);
        return r == 0 ? 0 : kArkIoError;
    }
};

}  // namespace

StoreFileFactory* DefaultFileFactory() {
    // A function-local static is built once on first use, in a thread-safe way, and lasts until
    // the process exits.
    static PlainFileFactory factory;
    return &factory;
}

PlainFile::~PlainFile() {
    Close();
}

int32_t PlainFile::Create(const char16_t* path) {
    return OpenPath(path, Mode::kCreate);
}

int32_t PlainFile::Open(const char16_t* path) {
    return OpenPath(path, Mode::kOpen);
}

int32_t PlainFile::OpenReadOnly(const char16_t* path) {
    return OpenPath(path, Mode::kRead);
}

int32_t PlainFile::OpenPath(const char16_t* path, Mode mode) {
    const bool create = mode == Mode::kCreate;
    if (fd_ >= 0)
        return kArkAlreadyOpen;
    if (path == nullptr)
        return kArkPathNotFound;
    const std::string name = Utf16ToUtf8(path);
    // Never O_TRUNC here: a file that another writer holds must stay whole.
    // Never through a symbolic link: the safe's files are the files named.
    int flags =
        (mode == Mode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    int fd = ::open(name.c_str(), flags, 0600);
    if (fd < 0)
        return OpenError(errno);
    // The lock comes before the truncation on Create, so a file another writer holds is refused
    // with its bytes intact. LOCK_NB refuses at once instead of waiting.
    if (::flock(fd, (mode == Mode::kRead ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        ::close(fd);
        return kArkOpenFailed;
    }
    // Truncates after locking, since O_TRUNC would cut the file before the lock is checked. The
    // mode given to open applies only to a new file, so fchmod also forces 0600 on a replaced one.
    if (create && (::ftruncate(fd, 0) != 0 || ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        return kArkOpenFailed;
    }
    fd_ = fd;
    return 0;
}

const uint8_t* PlainFile::MapStored(int32_t* size) {
    UnmapStored();
    *size = 0;
    struct stat st {};
    // Any earlier mapping is dropped first. An empty file, or one too large for an int32 size,
    // gives null with *size 0.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size <= 0 || st.st_size > INT32_MAX)
        return nullptr;
    void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (map == MAP_FAILED)
        return nullptr;
    map_ = map;
    mapSize_ = static_cast<size_t>(st.st_size);
    *size = static_cast<int32_t>(st.st_size);
    return static_cast<const uint8_t*>(map_);
}

void PlainFile::UnmapStored() {
    if (map_ != nullptr)
        ::munmap(map_, mapSize_);
    map_ = nullptr;
    mapSize_ = 0;
}

void PlainFile::Close() {
    UnmapStored();
    if (fd_ >= 0) {
        ::close(fd_);  // also releases the lock
        fd_ = -1;
    }
}

int32_t PlainFile::Read(int32_t offset, void* buffer, int32_t length) {
    if (fd_ < 0)
        return kArkNotOpen;
    if (offset < 0)
        return kArkSeekError;
    if (length < 0)
        return kArkIoError;
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    // Loops until length bytes are read or the end of the file. For example, asking for 100 bytes
    // with 60 left reads 60, and the memset zeroes the other 40; the call still returns 0.
    while (done < static_cast<size_t>(length)) {
        ssize_t n = ::pread(fd_, out + done, static_cast<size_t>(length) - done,
                            static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return kArkIoError;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    std::memset(out + done, 0, static_cast<size_t>(length) - done);
    return 0;
}

int32_t PlainFile::Write(int32_t offset, const void* data, int32_t length) {
    if (fd_ < 0)
        return kArkNotOpen;
    if (offset < 0)
        return kArkSeekError;
    if (length < 0)
        return kArkIoError;
    const auto* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < static_cast<size_t>(length)) {
        ssize_t n = ::pwrite(fd_, in + done, static_cast<size_t>(length) - done,
                             static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is treated as an error, since retrying it could loop forever.
        if (n <= 0)
            return kArkIoError;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int32_t PlainFile::GetSize(int32_t* size) {
    if (fd_ < 0)
        return kArkNotOpen;
    struct stat st;
    // Sizes past INT32_MAX are an error, because every offset here is an int32.
    if (::fstat(fd_, &st) != 0 || st.st_size > INT32_MAX)
        return kArkIoError;
    *size = static_cast<int32_t>(st.st_size);
    return 0;
}

int32_t PlainFile::Flush() {
    if (fd_ < 0)
        return kArkNotOpen;
    // fdatasync syncs the data and the metadata needed to read it back, such as the size, but not
    // timestamps.
    return ::fdatasync(fd_) == 0 ? 0 : kArkIoError;
}

int32_t PlainFile::Truncate(int32_t size) {
    if (fd_ < 0)
        return kArkNotOpen;
    if (size < 0)
        return kArkTruncateSeek;
    UnmapStored();  // pages past the cut would fault
    return ::ftruncate(fd_, size) == 0 ? 0 : kArkIoError;
}

}  // namespace ark
