// The program's resources and language resource modules.
//
// A module is a set of resources, each found by type and id. Types and ids
// are either small integers (MAKEINTRESOURCE) or strings such as "RECORDS".
// The program's own module holds tables compiled into the program (made by
// tools/rescomp and registered once with RegisterProgramResources); a
// language module is a data file in the layout of
// platform/resources/FORMAT.md, loaded with LoadLibraryEx and found by the
// module search (beside the program, see SetModuleSearchFolder).
//
// Resource data stays valid as long as its module is loaded: for the
// program's module, for the whole run.
#pragma once

#include "platform/Types.h"

namespace platform {
struct ResourceEntry;
}

using HRSRC = const platform::ResourceEntry*;
using HGLOBAL = const void*;

inline const LPCTSTR RT_MENU = MAKEINTRESOURCE(4);
inline const LPCTSTR RT_DIALOG = MAKEINTRESOURCE(5);
inline const LPCTSTR RT_STRING = MAKEINTRESOURCE(6);
inline const LPCTSTR RT_RCDATA = MAKEINTRESOURCE(10);

constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;

// Null finds the program's own module.
HMODULE GetModuleHandle(LPCTSTR moduleName);
// Null when the module has no resource of that type and id.
HRSRC FindResource(HMODULE module, LPCTSTR name, LPCTSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL data);

// Loads a language module by file name (no folder: the module search looks
// beside the program). Only data files are supported: flags must include
// LOAD_LIBRARY_AS_DATAFILE. Null when the file is missing or damaged.
HMODULE LoadLibraryEx(LPCTSTR fileName, void* reserved, DWORD flags);
// Releases a module from LoadLibraryEx; the program's module is never freed.
BOOL FreeLibrary(HMODULE module);

// String resource id into buffer (capacity in characters, terminator
// included). Returns the number of characters copied, 0 when missing.
int LoadString(HINSTANCE instance, UINT id, LPTSTR buffer, int capacity);

namespace platform {

// One resource of a compiled-in table. typeName is null for integer types.
struct ResourceEntry {
    const char16_t* typeName;
    uint16_t typeId;
    uint16_t id;
    const uint8_t* data;
    uint32_t size;
};

// Makes table the program's own resources. The table must live for the
// whole run (generated tables are static data). A later call replaces it.
void RegisterProgramResources(const ResourceEntry* table, size_t count);

// The host folder searched for language modules. By default (and after a
// null folder) the program's folder inside the device folder.
void SetModuleSearchFolder(const char16_t* folder);

}  // namespace platform
