// The registry calls: keys under the predefined roots, values of type
// REG_SZ, REG_DWORD, REG_BINARY (any type is stored as given). Sub-key
// paths may start with a backslash and are compared without regard to
// case. Kept by RegistryStore in the device folder.
//
// Handles from RegOpenKeyEx / RegCreateKeyEx belong to the caller until
// RegCloseKey; a key deleted meanwhile makes later calls on a handle to it
// fail with ERROR_FILE_NOT_FOUND (opening or creating it again works).
#pragma once

#include "platform/Messages.h"
#include "platform/Types.h"

LONG RegOpenKeyEx(HKEY root, LPCTSTR subKey, DWORD options, DWORD access, HKEY* out);
LONG RegCreateKeyEx(HKEY root, LPCTSTR subKey, DWORD reserved, LPTSTR keyClass, DWORD options,
                    DWORD access, void* security, HKEY* out, DWORD* disposition);
LONG RegCloseKey(HKEY key);
LONG RegDeleteKey(HKEY root, LPCTSTR subKey);
// `size` in and out, in bytes. With `data` null only the size is given.
// A buffer that is too small gives ERROR_MORE_DATA and the size needed.
LONG RegQueryValueEx(HKEY key, LPCTSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueEx(HKEY key, LPCTSTR name, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD size);
LONG RegDeleteValue(HKEY key, LPCTSTR name);
// Sub-key `index` of the key (name and its length in characters).
LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, DWORD* nameLength, DWORD* reserved,
                  LPTSTR keyClass, DWORD* classLength, void* lastWrite);
