/*
 * Reads byte ranges, whole files and sizes: each call opens the file through a wrapper that closes
 * the handle at scope end, checks the size, then seeks and reads into the caller's vector.
 */
#include "ui/PackFile.h"

#include "platform/system/FileApi.h"

namespace ui {

namespace {

class OpenFile {
public:
    OpenFile(LPCTSTR path, DWORD share)
        : handle(CreateFile(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~OpenFile() {
        if (ok())
            CloseHandle(handle);
    }
    // Both INVALID_HANDLE_VALUE and null count as failure, and the destructor closes only a handle
    // that passes.
    bool ok() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
    HANDLE handle;
};

std::int64_t SizeOf(HANDLE file) {
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    if (low == 0xFFFFFFFF && high == 0)
        return -1;
    return (static_cast<std::int64_t>(high) << 32) | low;
}

bool ReadAt(HANDLE file, std::uint64_t offset, std::uint32_t size, std::vector<std::uint8_t>& out) {
    // The seek uses only the 32-bit signed low distance, so offsets above 0x7FFFFFFF are refused
    // rather than cut short.
    if (offset > 0x7FFFFFFFu)
        return false;
    if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) ==
        INVALID_SET_FILE_POINTER)
        return false;
    out.resize(size);
    DWORD read = 0;
    // A short read clears out and fails; size 0 succeeds with an empty vector.
    if (size && (!ReadFile(file, out.data(), size, &read, nullptr) || read != size)) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace

bool ReadFileRange(LPCTSTR path, std::uint64_t offset, std::uint32_t size,
                   std::vector<std::uint8_t>& out, DWORD share) {
    OpenFile file(path, share);
    if (!file.ok())
        return false;
    const std::int64_t total = SizeOf(file.handle);
    // The range must end inside the file: offset 10 and size 8 on a 16-byte file reach 18 and fail
    // before any read.
    if (total < 0 || offset + size > static_cast<std::uint64_t>(total))
        return false;
    return ReadAt(file.handle, offset, size, out);
}

bool ReadWholeFile(LPCTSTR path, std::vector<std::uint8_t>& out, std::uint64_t limit) {
    OpenFile file(path, FILE_SHARE_READ);
    if (!file.ok())
        return false;
    const std::int64_t total = SizeOf(file.handle);
    if (total < 0 || static_cast<std::uint64_t>(total) > limit)
        return false;
    return ReadAt(file.handle, 0, static_cast<std::uint32_t>(total), out);
}

std::int64_t FileSizeOf(LPCTSTR path, DWORD share) {
    OpenFile file(path, share);
    return file.ok() ? SizeOf(file.handle) : -1;
}

}  // namespace ui
