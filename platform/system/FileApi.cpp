/*
 * Emulates the device's file calls on the host file system, with every path first turned into a
 * host path by DeviceToHostPath. Handles are heap objects whose addresses are recorded in one of
 * two registries: FindState for an enumeration, FileState for an open descriptor. Each call looks
 * a handle up in its own registry before casting it, so a closed handle, or one from the other
 * family, gets ERROR_INVALID_HANDLE instead of being dereferenced. FindFirstFile reads and sorts
 * the whole listing at once, so FindNextFile hands out that snapshot. Failures are reported
 * through SetLastError, usually by translating errno in SetErrorFromErrno.
 */
#include "platform/system/FileApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/Messages.h"
#include "platform/resources/Resources.h"
#include "platform/system/DevicePaths.h"

namespace fs = std::filesystem;

namespace {

// Snapshot of one enumeration, already sorted by name. FindFirstFile returns matches[0] itself and
// sets next to 1, so next is always the index of the entry the following FindNextFile returns.
struct FindState {
    std::vector<WIN32_FIND_DATA> matches;
    size_t next = 0;
};

// One open host descriptor. CreateFile creates it only after open has succeeded, and CloseHandle
// closes the descriptor and deletes the object.
struct FileState {
    int fd = -1;
};

// Addresses of the live find and file states. Insertion happens on creation and erasure on close,
// and membership is the only validity test the handle calls make.
std::unordered_set<void*> g_finds;
std::unordered_set<void*> g_files;

// Folds only ASCII a-z to upper case, so 'a' matches 'A', but 'é' and 'É' compare as different
// characters.
char16_t Fold(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// Any errno not listed, including read errors and EINVAL, is reported as ERROR_WRITE_FAULT.
void SetErrorFromErrno(int e) {
    switch (e) {
        case ENOENT:
            SetLastError(ERROR_FILE_NOT_FOUND);
            break;
        case ENOTDIR:
            SetLastError(ERROR_PATH_NOT_FOUND);
            break;
        case EACCES:
        case EPERM:
        case EROFS:
            SetLastError(ERROR_ACCESS_DENIED);
            break;
        case EEXIST:
            SetLastError(ERROR_ALREADY_EXISTS);
            break;
        case ENOSPC:
            SetLastError(ERROR_DISK_FULL);
            break;
        default:
            SetLastError(ERROR_WRITE_FAULT);
            break;
    }
}

// Applies the same attribute rule as GetFileAttributes: directory or normal, plus read-only when
// the owner-write bit is clear. A folder reports size 0. A 5 GiB file (0x140000000 bytes) gives
// nFileSizeHigh 1 and nFileSizeLow 0x40000000.
void Fill(WIN32_FIND_DATA* out, const std::u16string& name, const struct stat& st) {
    *out = WIN32_FIND_DATA{};
    out->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if (!(st.st_mode & S_IWUSR))
        out->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    const uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    out->nFileSizeLow = static_cast<DWORD>(size);
    out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    // 100 ns units since 1601.
    const uint64_t ft = (static_cast<uint64_t>(st.st_mtime) + 11644473600ull) * 10000000ull;
    out->ftLastWriteTime = FILETIME{static_cast<DWORD>(ft), static_cast<DWORD>(ft >> 32)};
    // All three times are the modification time in whole seconds, because the sub-second part of
    // st_mtime is not used.
    out->ftCreationTime = out->ftLastAccessTime = out->ftLastWriteTime;
    const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::copy_n(name.data(), n, out->cFileName);
    out->cFileName[n] = 0;
}

}  // namespace

namespace platform {

// Linear matcher that remembers only the last '*' seen. On a mismatch it lets that star take one
// more name character and retries from just after it. Pattern "*.png" against "a.b.png" first
// tries the star as empty, then as "a", then "a.b", and the match succeeds there. An empty pattern
// matches only an empty name.
bool WildcardMatch(const std::u16string& pattern, const std::u16string& name) {
    size_t p = 0, n = 0, star = std::u16string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (star != std::u16string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the pattern match the empty rest of the name, so "a*" matches
    // "a".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

}  // namespace platform

// A pattern with no separator, or whose only separator is the first character, is looked up in the
// device root "\".
HANDLE FindFirstFile(LPCTSTR pattern, WIN32_FIND_DATA* data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string full(pattern);
    const size_t cut = full.find_last_of(u"\\/");
    const std::u16string folder = cut == std::u16string::npos ? u"" : full.substr(0, cut);
    const std::u16string namePattern = cut == std::u16string::npos ? full : full.substr(cut + 1);
    const std::string host = platform::DeviceToHostPath(folder.empty() ? u"\\" : folder);
    auto state = std::make_unique<FindState>();
    std::error_code ec;
    std::vector<std::pair<std::u16string, struct stat>> found;
    for (const auto& entry : fs::directory_iterator(host, ec)) {
        const std::u16string name = platform::FromUtf8(entry.path().filename().string());
        if (!platform::WildcardMatch(namePattern, name))
            continue;
        struct stat st {};
        // stat follows links, so attributes and size are those of the target. An entry that cannot
        // be stat'ed, such as a dangling link, is left out rather than failing the search.
        if (stat(entry.path().c_str(), &st) != 0)
            continue;
        found.emplace_back(name, st);
    }
    // Checked only after the loop. A folder that cannot be opened leaves the iterator at its end,
    // so the loop does not run and this reports ERROR_PATH_NOT_FOUND.
    if (ec) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // No handle is made when nothing matches, so the caller has nothing to pass to FindClose.
    if (found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Orders by raw UTF-16 code units, which puts upper case before lower case: "B.png" comes
    // before "a.png".
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, st] : found) {
        WIN32_FIND_DATA d;
        Fill(&d, name, st);
        state->matches.push_back(d);
    }
    *data = state->matches[0];
    state->next = 1;
    void* handle = state.release();
    g_finds.insert(handle);
    return handle;
}

// After the last match it keeps returning ERROR_NO_MORE_FILES, and the handle stays registered
// until FindClose.
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data) {
    if (!g_finds.count(find) || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* state = static_cast<FindState*>(find);
    if (state->next >= state->matches.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = state->matches[state->next++];
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    // The state leaves the registry before it is deleted, so a second FindClose on the same handle
    // fails instead of freeing it twice.
    if (!g_finds.erase(find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete static_cast<FindState*>(find);
    return TRUE;
}

// A null path returns FALSE without setting an error.
BOOL DeleteFile(LPCTSTR path) {
    if (!path)
        return FALSE;
    const std::string host = platform::DeviceToHostPath(path);
    struct stat st {};
    // Folders are refused up front with ERROR_ACCESS_DENIED. If stat fails, unlink still runs and
    // its errno is what gets reported.
    if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(host.c_str()) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributes(LPCTSTR path) {
    if (!path)
        return INVALID_FILE_ATTRIBUTES;
    struct stat st {};
    if (stat(platform::DeviceToHostPath(path).c_str(), &st) != 0) {
        SetErrorFromErrno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if (!(st.st_mode & S_IWUSR))
        a |= FILE_ATTRIBUTE_READONLY;
    return a;
}

// The new folder is requested as 0700, subject to the process umask. A null path goes through the
// errno mapping as EINVAL.
BOOL CreateDirectory(LPCTSTR path, void*) {
    if (!path || mkdir(platform::DeviceToHostPath(path).c_str(), 0700) != 0) {
        SetErrorFromErrno(path ? errno : EINVAL);
        return FALSE;
    }
    return TRUE;
}

// rmdir removes only an empty folder. A non-empty one fails with an errno that is not listed and
// is reported as ERROR_WRITE_FAULT.
BOOL RemoveDirectory(LPCTSTR path) {
    if (!path || rmdir(platform::DeviceToHostPath(path).c_str()) != 0) {
        SetErrorFromErrno(path ? errno : EINVAL);
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFile(LPCTSTR from, LPCTSTR to, BOOL failIfExists) {
    if (!from || !to)
        return FALSE;
    std::error_code ec;
    const auto options =
        failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing;
    if (!fs::copy_file(platform::DeviceToHostPath(from), platform::DeviceToHostPath(to), options,
                       ec)) {
        // The error code's value is taken as an errno. An existing target with failIfExists comes
        // back as EEXIST and so as ERROR_ALREADY_EXISTS, and a false result carrying no code is
        // reported the same way.
        SetErrorFromErrno(ec.value() ? ec.value() : EEXIST);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFile(LPCTSTR from, LPCTSTR to) {
    if (!from || !to)
        return FALSE;
    const std::string target = platform::DeviceToHostPath(to);
    struct stat st {};
    // rename would silently replace an existing target, so anything already at the target,
    // following links, makes the move fail with ERROR_ALREADY_EXISTS.
    if (stat(target.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (rename(platform::DeviceToHostPath(from).c_str(), target.c_str()) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

// Without MOVEFILE_REPLACE_EXISTING the move itself is done by MoveFile, and this body then only
// adds the write-through step. With it, rename replaces the target in a single step.
BOOL MoveFileEx(LPCTSTR from, LPCTSTR to, DWORD flags) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && !MoveFile(from, to))
        return FALSE;
    if (!from || !to)
        return FALSE;
    const std::string target = platform::DeviceToHostPath(to);
    if ((flags & MOVEFILE_REPLACE_EXISTING) &&
        rename(platform::DeviceToHostPath(from).c_str(), target.c_str()) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    // Syncs the folder that holds the target, so that the changed directory entry reaches the disk
    // and not just the file contents. An empty parent means the current folder.
    if (flags & MOVEFILE_WRITE_THROUGH) {
        const std::string folder = fs::path(target).parent_path().string();
        const int fd =
            open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = fd >= 0 && fsync(fd) == 0;
        // errno is saved before close, so that close cannot overwrite the errno from open or fsync
        // that gets reported.
        const int error = errno;
        if (fd >= 0)
            close(fd);
        if (!synced) {
            SetErrorFromErrno(error);
            return FALSE;
        }
    }
    return TRUE;
}

// Share mode, flags and template are ignored. Read plus write opens O_RDWR, write alone opens
// O_WRONLY, and anything else, including zero access, opens read-only. O_CLOEXEC keeps child
// processes from inheriting the descriptor.
HANDLE CreateFile(LPCTSTR path, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
        flags |= O_RDWR;
    else if (access & GENERIC_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    switch (disposition) {
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            flags |= O_TRUNC;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    // A newly created file gets mode 0600, subject to the umask.
    const int fd = open(platform::DeviceToHostPath(path).c_str(), flags, 0600);
    if (fd < 0) {
        SetErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    auto* state = new FileState{fd};
    g_files.insert(state);
    return state;
}

// Loops until toRead bytes have arrived or end of file is reached, retrying after EINTR, so a
// short count means end of file and 0 means it was already there. A null buffer with a nonzero
// count is reported as ERROR_INVALID_HANDLE. When reading fails, *read stays 0.
BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void*) {
    if (read)
        *read = 0;
    if (!g_files.count(file) || (!buffer && toRead)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD total = 0;
    while (total < toRead) {
        const ssize_t n = ::read(static_cast<FileState*>(file)->fd,
                                 static_cast<char*>(buffer) + total, toRead - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetErrorFromErrno(errno);
            return FALSE;
        }
        if (n == 0)
            break;
        total += static_cast<DWORD>(n);
    }
    if (read)
        *read = total;
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, void*) {
    if (written)
        *written = 0;
    if (!g_files.count(file) || (!buffer && toWrite)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD total = 0;
    while (total < toWrite) {
        const ssize_t n = ::write(static_cast<FileState*>(file)->fd,
                                  static_cast<const char*>(buffer) + total, toWrite - total);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 is reported as a full disk. On failure, *written holds the bytes
        // that did reach the file.
        if (n <= 0) {
            SetErrorFromErrno(n < 0 ? errno : ENOSPC);
            if (written)
                *written = total;
            return FALSE;
        }
        total += static_cast<DWORD>(n);
    }
    if (written)
        *written = total;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    if (!g_files.count(file)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t offset = distance;
    // With a high part, the low part counts as unsigned: distance -1 with high 0 gives offset
    // 4294967295. Without one, distance is sign-extended, so -1 steps back one byte. An unknown
    // method is treated as FILE_BEGIN.
    if (distanceHigh)
        offset = (static_cast<int64_t>(*distanceHigh) << 32) | static_cast<uint32_t>(distance);
    const int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
    const off_t pos = lseek(static_cast<FileState*>(file)->fd, offset, whence);
    // Every lseek failure is reported as ERROR_INVALID_PARAMETER. Only the low 32 bits of the new
    // position are returned, and the high 32 bits go to *distanceHigh.
    if (pos < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
    return static_cast<DWORD>(pos);
}

// Returns the low 32 bits of the size and stores the high 32 bits in *sizeHigh when that is given.
// 0xFFFFFFFF signals failure.
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    struct stat st {};
    if (!g_files.count(file) || fstat(static_cast<FileState*>(file)->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFF;
    }
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    return static_cast<DWORD>(st.st_size);
}

BOOL FlushFileBuffers(HANDLE file) {
    // An unknown handle returns FALSE without setting an error.
    if (!g_files.count(file))
        return FALSE;
    if (fsync(static_cast<FileState*>(file)->fd) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

// Accepts only handles from CreateFile, so a find handle fails here with ERROR_INVALID_HANDLE. The
// state is freed even when close fails, and that failure returns FALSE without setting an error.
BOOL CloseHandle(HANDLE handle) {
    if (!g_files.erase(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* state = static_cast<FileState*>(handle);
    const int rc = close(state->fd);
    delete state;
    return rc == 0 ? TRUE : FALSE;
}

DWORD GetModuleFileName(HMODULE module, LPTSTR buffer, DWORD capacity) {
    // Only a null module or the program's own handle is accepted. Every accepted call yields the
    // program's device path.
    if ((module && module != GetModuleHandle(nullptr)) || !buffer || capacity == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string path = platform::ProgramModuleDevicePath();
    // Copies at most capacity - 1 characters and always terminates the string. For example,
    // capacity 10 against a longer path copies 9 characters, returns 9 and sets
    // ERROR_INSUFFICIENT_BUFFER.
    const DWORD n = std::min<DWORD>(static_cast<DWORD>(path.size()), capacity - 1);
    std::copy_n(path.data(), n, buffer);
    buffer[n] = 0;
    if (n < path.size())
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return n;
}
