/*
 * Maps replica identities to bundle file names and back, and gives the sync folder's file
 * operations two forms: DiskBundleFolder over a host directory and MemoryBundleFolder over a map.
 * Every disk operation takes only a plain name, which keeps it inside path_. A disk write goes to
 * a dot-prefixed temporary file and is flushed; only after the caller's ready check is that file
 * renamed over the target and the folder flushed. BundleNameReplica refuses dot names, so a
 * temporary file is never taken for a bundle. The vector form of Write wraps the bytes in a
 * producer that makes a single call, for either folder.
 */
#include "model/sync/BundleFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace safesync {

namespace {

// Eight bytes, so a bundle name has at least 32 + 8 = 40 characters.
constexpr std::string_view kExtension = ".zbundle";

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Closes a descriptor on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Sets fd_ to -1 before closing so the destructor does not close the number again; the result
    // reports close's own failure, which Write counts as a failed write.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Loops over short writes and retries on EINTR; a write that moves 0 bytes is taken as failure, so
// the loop cannot spin.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// A name of the folder itself, never a path elsewhere.
bool PlainName(const std::string& name) {
    // Refusing '/' and NUL keeps path_ + "/" + name inside the folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

std::string BundleName(const Identity& replica) {
    return replica.Hex() + std::string(kExtension);
}

std::optional<Identity> BundleNameReplica(const std::string& name) {
    // A name needs 32 hex digits and at least ".zbundle"; a leading dot refuses the ".<name>.tmp"
    // files that Write leaves while it runs.
    if (name.size() < 32 + kExtension.size() || name.front() == '.')
        return std::nullopt;
    // Only lowercase digits pass, so upper-case hex is refused before FromHex sees it.
    for (size_t i = 0; i < 32; ++i)
        if (!IsLowerHex(name[i]))
            return std::nullopt;
    const std::string_view tail = std::string_view(name).substr(32);
    const bool plain = tail == kExtension;
    // E.g. the tail " (copy 2).zbundle" starts with a space and ends with the extension, so it is
    // a copy; a tail of just ".zbundle" is the plain name.
    const bool copy = tail.size() > kExtension.size() && (tail[0] == '.' || tail[0] == ' ') &&
                      tail.ends_with(kExtension);
    Identity replica;
    if (!(plain || copy) || !Identity::FromHex(std::string_view(name).substr(0, 32), replica))
        return std::nullopt;
    return replica;
}

bool IsConflictCopy(const std::string& name) {
    const std::optional<Identity> replica = BundleNameReplica(name);
    // A name that parses but differs from the name its own replica would get, which means it
    // carries a copy suffix.
    return replica && name != BundleName(*replica);
}

bool DiskBundleFolder::List(std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(path_.c_str());
    if (!dir)
        return false;
    // Every regular file is listed, dot-named temporary files included; callers pick bundles out
    // with BundleNameReplica. fstatat with flags 0 follows symbolic links.
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!PlainName(name))
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode))
            names.push_back(name);
    }
    ::closedir(dir);
    return true;
}

bool DiskBundleFolder::Read(const std::string& name, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!PlainName(name))
        return false;
    Descriptor fd(::open((path_ + "/" + name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    // Refuses anything that is not a regular file or is larger than kMaxFileSize; O_NOFOLLOW makes
    // the open fail on a symbolic link.
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > kMaxFileSize)
        return false;
    // The size is a hint only: a sync tool may be writing the file now.
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t total = 0;
    for (;;) {
        // When the buffer is full it grows by 64 KiB, up to kMaxFileSize, so a file that grew
        // after fstat is still read to its end.
        if (total == bytes.size()) {
            if (bytes.size() >= kMaxFileSize)
                break;
            bytes.resize(std::min<size_t>(kMaxFileSize, bytes.size() + 65536));
        }
        const ssize_t done = ::read(fd.get(), bytes.data() + total, bytes.size() - total);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0) {
            bytes.clear();
            return false;
        }
        if (done == 0)
            break;
        total += static_cast<size_t>(done);
    }
    uint8_t probe = 0;
    // A full kMaxFileSize buffer with a byte still to read means the file is too large, so the
    // read fails rather than return a cut file.
    if (total == kMaxFileSize && ::read(fd.get(), &probe, 1) > 0) {
        bytes.clear();
        return false;
    }
    // Shrinks to what was read, which is less than st_size if the file shrank meanwhile.
    bytes.resize(total);
    return true;
}

bool BundleFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    return Write(
        name, [&bytes](const Sink& sink) { return sink(bytes.data(), bytes.size()); },
        [] { return true; });
}

bool DiskBundleFolder::Write(const std::string& name,
                             const std::function<bool(const Sink&)>& produce,
                             const std::function<bool()>& ready) {
    if (!PlainName(name))
        return false;
    const std::string target = path_ + "/" + name;
    // The dot keeps it out of BundleNameReplica, and O_TRUNC below drops any leftover from an
    // earlier write that failed.
    const std::string temporary = path_ + "/." + name + ".tmp";
    bool written = false;
    {
        Descriptor fd(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.get() < 0)
            return false;
        // What is written goes to the disk while the rest is made: every
        // megabyte's write-back starts at once, so the flush at the end
        // waits only for the last of it.
        constexpr off_t kStartEvery = off_t{1} << 20;
        off_t size = 0, started = 0;
        const Sink sink = [&](const uint8_t* data, size_t length) {
            if (!WriteAll(fd.get(), data, length))
                return false;
            size += static_cast<off_t>(length);
            if (size - started >= kStartEvery) {
                (void)::sync_file_range(fd.get(), started, size - started, SYNC_FILE_RANGE_WRITE);
                started = size;
            }
            return true;
        };
        // Each step runs only if the one before it succeeded; the explicit Close lets a close
        // error fail the write, where the destructor would ignore it.
        written = produce(sink) && ::fsync(fd.get()) == 0 && fd.Close();
    }
    // ready is asked only once the data is on disk; on any failure the temporary file is removed
    // and the target stays as it was.
    if (!written || !ready() || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    Descriptor dir(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened or flushed here does not fail the write, since the rename has
    // already taken effect.
    if (dir.get() >= 0)
        (void)::fsync(dir.get());
    return true;
}

bool DiskBundleFolder::Remove(const std::string& name) {
    if (!PlainName(name))
        return false;
    const std::string file = path_ + "/" + name;
    // A file that is already gone counts as removed.
    return ::unlink(file.c_str()) == 0 || errno == ENOENT;
}

bool MemoryBundleFolder::List(std::vector<std::string>& names) {
    names.clear();
    if (failList)
        return false;
    for (const auto& [name, bytes] : files)
        names.push_back(name);
    return true;
}

bool MemoryBundleFolder::Read(const std::string& name, std::vector<uint8_t>& bytes) {
    const auto it = files.find(name);
    if (it == files.end()) {
        bytes.clear();
        return false;
    }
    bytes = it->second;
    return true;
}

bool MemoryBundleFolder::Write(const std::string& name,
                               const std::function<bool(const Sink&)>& produce,
                               const std::function<bool()>& ready) {
    std::vector<uint8_t> bytes;
    // The whole output is collected before anything is decided, so produce runs even when
    // failWrite is set, and ready is then not asked.
    const bool made = produce([&bytes](const uint8_t* data, size_t size) {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    });
    // The map entry is replaced only when every step succeeded, as the disk folder's write is all
    // or nothing.
    if (!made || failWrite || !ready())
        return false;
    files[name] = std::move(bytes);
    return true;
}

bool MemoryBundleFolder::Remove(const std::string& name) {
    // Erasing a missing name is no error, so Remove reports success in every case.
    files.erase(name);
    return true;
}

}  // namespace safesync
