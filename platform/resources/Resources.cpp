#include "platform/resources/Resources.h"

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "platform/resources/Module.h"

namespace {

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

platform::Module& ProgramModule() {
    static platform::Module module(nullptr, 0);
    return module;
}

std::string& SearchFolder() {
    static std::string folder = [] {
        char path[4096];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return std::string(".");
        std::string exe(path, static_cast<size_t>(n));
        const size_t slash = exe.rfind('/');
        return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    }();
    return folder;
}

platform::Module* Resolve(HMODULE module) { return module ? module : &ProgramModule(); }

}  // namespace

namespace platform {

void RegisterProgramResources(const ResourceEntry* table, size_t count) {
    ProgramModule().Reset(table, count);
}

void SetModuleSearchFolder(const char16_t* folder) {
    SearchFolder() = folder ? ToUtf8(folder) : std::string(".");
}

}  // namespace platform

HMODULE GetModuleHandle(LPCTSTR moduleName) {
    return moduleName ? nullptr : &ProgramModule();
}

HRSRC FindResource(HMODULE module, LPCTSTR name, LPCTSTR type) {
    return Resolve(module)->Find(name, type);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource ? resource->data : nullptr; }

DWORD SizeofResource(HMODULE, HRSRC resource) { return resource ? resource->size : 0; }

const void* LockResource(HGLOBAL data) { return data; }

HMODULE LoadLibraryEx(LPCTSTR fileName, void*, DWORD flags) {
    if (!fileName || !*fileName || (flags & LOAD_LIBRARY_AS_DATAFILE) == 0) return nullptr;
    std::string name = ToUtf8(fileName);
    // Only a plain file name is searched for; a folder part is not followed.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return nullptr;
    std::ifstream file(SearchFolder() + "/" + name, std::ios::binary);
    if (!file) return nullptr;
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return platform::Module::FromImage(std::move(image));
}

BOOL FreeLibrary(HMODULE module) {
    if (!module || module == &ProgramModule()) return FALSE;
    delete module;
    return TRUE;
}

int LoadString(HINSTANCE instance, UINT id, LPTSTR buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    buffer[0] = u'\0';
    HRSRC found = FindResource(instance, MAKEINTRESOURCE(id), RT_STRING);
    if (!found) return 0;
    const size_t units = found->size / 2;
    size_t n = 0;
    for (; n < units && n + 1 < static_cast<size_t>(capacity); ++n)
        buffer[n] = static_cast<char16_t>(found->data[2 * n] | (found->data[2 * n + 1] << 8));
    buffer[n] = u'\0';
    return static_cast<int>(n);
}
