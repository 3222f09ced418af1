/*
 * Implements the module and resource calls over Module. A null HMODULE stands for the program's
 * module, a function-local static that RegisterProgramResources points at its table. LoadLibraryEx
 * reads a file from the search folder into a heap Module that FreeLibrary deletes. Resource
 * handles are entry pointers, so LoadResource and LockResource pass the entry's data straight
 * through.
 */
#include "platform/resources/Resources.h"

#include <fstream>
#include <iterator>
#include <string>

#include "platform/resources/Module.h"
#include "platform/system/DevicePaths.h"

namespace {

platform::Module& ProgramModule() {
    static platform::Module module(nullptr, 0);
    return module;
}

// Empty: the program's folder inside the device folder.
std::string& SearchFolder() {
    static std::string folder;
    return folder;
}

platform::Module* Resolve(HMODULE module) {
    return module ? module : &ProgramModule();
}

}  // namespace

namespace platform {

void RegisterProgramResources(const ResourceEntry* table, size_t count) {
    ProgramModule().Reset(table, count);
}

void SetModuleSearchFolder(const char16_t* folder) {
    SearchFolder() = folder ? platform::ToUtf8(folder) : std::string();
}

}  // namespace platform

HMODULE GetModuleHandle(LPCTSTR moduleName) {
    // Any named module gives null; only the program's own module has a handle here.
    return moduleName ? nullptr : &ProgramModule();
}

HRSRC FindResource(HMODULE module, LPCTSTR name, LPCTSTR type) {
    return Resolve(module)->Find(name, type);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    return resource ? resource->data : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    return resource ? resource->size : 0;
}

const void* LockResource(HGLOBAL data) {
    return data;
}

HMODULE LoadLibraryEx(LPCTSTR fileName, void*, DWORD flags) {
    if (!fileName || !*fileName || (flags & LOAD_LIBRARY_AS_DATAFILE) == 0)
        return nullptr;
    std::string name = platform::ToUtf8(fileName);
    // Only a plain file name is searched for; a folder part is not followed.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return nullptr;
    // An empty search folder falls back to the program's device folder mapped to its host path,
    // worked out again on each call.
    const std::string folder = SearchFolder().empty()
                                   ? platform::DeviceToHostPath(platform::ProgramFolderDevicePath())
                                   : SearchFolder();
    std::ifstream file(folder + "/" + name, std::ios::binary);
    if (!file)
        return nullptr;
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    return platform::Module::FromImage(std::move(image));
}

BOOL FreeLibrary(HMODULE module) {
    if (!module || module == &ProgramModule())
        return FALSE;
    delete module;
    return TRUE;
}

int LoadString(HINSTANCE instance, UINT id, LPTSTR buffer, int capacity) {
    if (!buffer || capacity <= 0)
        return 0;
    buffer[0] = u'\0';
    HRSRC found = FindResource(instance, MAKEINTRESOURCE(id), RT_STRING);
    if (!found)
        return 0;
    // The entry holds little-endian UTF-16 units with no terminator, and an odd last byte is
    // dropped. With capacity 4 and 10 units, three characters are copied, the terminator goes at
    // index 3, and 3 is returned.
    const size_t units = found->size / 2;
    size_t n = 0;
    for (; n < units && n + 1 < static_cast<size_t>(capacity); ++n)
        buffer[n] = static_cast<char16_t>(found->data[2 * n] | (found->data[2 * n + 1] << 8));
    buffer[n] = u'\0';
    return static_cast<int>(n);
}
