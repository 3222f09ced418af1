// Files on the device: enumeration with wildcards, deletion, attributes,
// folders, plain file access and the program's module file name. Paths
// are device paths (see DevicePaths.h). Failures set GetLastError.
#pragma once

#include <string>

#include "platform/Types.h"
#include "platform/system/ErrorState.h"

using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD dwOID = 0;
    char16_t cFileName[MAX_PATH] = {};
};

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x0001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x0001;
constexpr DWORD FILE_SHARE_WRITE = 0x0002;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

// Pattern: a folder and a last part with '*' (any run) and '?' (exactly
// one character), matched without regard to case. Matches come in name
// order; "." and ".." never match.
HANDLE FindFirstFile(LPCTSTR pattern, WIN32_FIND_DATA* data);
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE find);

BOOL DeleteFile(LPCTSTR path);
DWORD GetFileAttributes(LPCTSTR path);
BOOL CreateDirectory(LPCTSTR path, void* security);
BOOL RemoveDirectory(LPCTSTR path);
BOOL CopyFile(LPCTSTR from, LPCTSTR to, BOOL failIfExists);
BOOL MoveFile(LPCTSTR from, LPCTSTR to);
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x0001;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x0008;
// MoveFile, and with MOVEFILE_REPLACE_EXISTING a file at `to` is replaced in
// one step (an interruption leaves the old file or the new one); with
// MOVEFILE_WRITE_THROUGH it returns once the new name is on disk.
BOOL MoveFileEx(LPCTSTR from, LPCTSTR to, DWORD flags);

HANDLE CreateFile(LPCTSTR path, DWORD access, DWORD share, void* security, DWORD disposition,
                  DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE handle);

// Null module: the program ("\Program Files\Zafora\zafora.exe"). Returns
// the characters copied (cut to fit, terminated), 0 for another module.
DWORD GetModuleFileName(HMODULE module, LPTSTR buffer, DWORD capacity);

namespace platform {
// '*' and '?' matching as FindFirstFile does it.
bool WildcardMatch(const std::u16string& pattern, const std::u16string& name);
}  // namespace platform
