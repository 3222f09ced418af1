/*
 * Provides the registry calls on top of RegistryStore. A handle is either one of the three
 * predefined roots or a RegistryKey on the heap that holds a full path such as
 * "HKCU\Software\App". Each call turns its handle and sub-key into such a path and passes it to
 * the store. g_open records every live handle, so PathOf can reject unknown or closed ones and
 * RegCloseKey can free them. A bare root path has no backslash: opening it skips the store, and
 * values cannot be set on it.
 */
#include "platform/system/Registry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/system/RegistryStore.h"

namespace platform {

// An open key: the path it names.
class RegistryKey {
public:
    std::u16string path;
};

}  // namespace platform

namespace {

using platform::RegistryStore;

// Membership in this set is what makes a non-root handle valid.
std::unordered_set<platform::RegistryKey*> g_open;

// "ROOT\sub\key" for a root or open key and a sub-key path; empty when the
// handle is not usable.
std::u16string PathOf(HKEY key, LPCTSTR subKey) {
    std::u16string base;
    if (key == HKEY_LOCAL_MACHINE)
        base = u"HKLM";
    else if (key == HKEY_CURRENT_USER)
        base = u"HKCU";
    else if (key == HKEY_CLASSES_ROOT)
        base = u"HKCR";
    else if (g_open.count(key))
        base = key->path;
    else
        return std::u16string();
    if (!subKey)
        return base;
    // Splits the path on backslashes and drops empty parts, so "\Software\\App\" under HKCU
    // becomes "HKCU\Software\App".
    std::u16string part;
    auto flush = [&] {
        if (!part.empty())
            base += u"\\" + part;
        part.clear();
    };
    for (const char16_t* p = subKey; *p; ++p) {
        if (*p == u'\\')
            flush();
        else
            part += *p;
    }
    flush();
    return base;
}

HKEY Open(const std::u16string& path) {
    auto* k = new platform::RegistryKey{path};
    g_open.insert(k);
    return k;
}

}  // namespace

LONG RegOpenKeyEx(HKEY root, LPCTSTR subKey, DWORD, DWORD, HKEY* out) {
    if (!out)
        return ERROR_INVALID_PARAMETER;
    *out = nullptr;
    const std::u16string path = PathOf(root, subKey);
    if (path.empty())
        return ERROR_INVALID_HANDLE;
    auto& store = RegistryStore::Instance();
    // A bare root has no backslash and is opened without asking the store whether it exists.
    if (path.find(u'\\') != std::u16string::npos && !store.KeyExists(path))
        return ERROR_FILE_NOT_FOUND;
    *out = Open(path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY root, LPCTSTR subKey, DWORD, LPTSTR, DWORD, DWORD, void*, HKEY* out,
                    DWORD* disposition) {
    if (!out)
        return ERROR_INVALID_PARAMETER;
    *out = nullptr;
    const std::u16string path = PathOf(root, subKey);
    if (path.empty())
        return ERROR_INVALID_HANDLE;
    bool created = false;
    // Roots are never created in the store, so opening one reports REG_OPENED_EXISTING_KEY.
    if (path.find(u'\\') != std::u16string::npos) {
        const LONG rc = RegistryStore::Instance().CreateKey(path, &created);
        if (rc != ERROR_SUCCESS)
            return rc;
    }
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *out = Open(path);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    // The handle is erased before it is deleted, so closing the same handle twice fails instead of
    // freeing it twice.
    if (!g_open.erase(key))
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

LONG RegDeleteKey(HKEY root, LPCTSTR subKey) {
    const std::u16string path = PathOf(root, subKey);
    if (path.empty())
        return ERROR_INVALID_HANDLE;
    return RegistryStore::Instance().DeleteKey(path);
}

LONG RegQueryValueEx(HKEY key, LPCTSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    const std::u16string path = PathOf(key, nullptr);
    if (path.empty())
        return ERROR_INVALID_HANDLE;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    RegistryStore::Value v;
    const LONG rc = RegistryStore::Instance().QueryValue(path, name ? name : u"", &v);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type)
        *type = v.type;
    const DWORD needed = static_cast<DWORD>(v.data.size());
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    // Nothing is copied here; *size reports the bytes needed, for example 8 for an 8-byte value
    // given a 4-byte buffer.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed)
        std::memcpy(data, v.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, LPCTSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    const std::u16string path = PathOf(key, nullptr);
    // A root alone has no backslash and cannot hold values.
    if (path.empty() || path.find(u'\\') == std::u16string::npos)
        return ERROR_INVALID_HANDLE;
    return RegistryStore::Instance().SetValue(path, name ? name : u"", type, data, size);
}

LONG RegDeleteValue(HKEY key, LPCTSTR name) {
    const std::u16string path = PathOf(key, nullptr);
    if (path.empty())
        return ERROR_INVALID_HANDLE;
    return RegistryStore::Instance().DeleteValue(path, name ? name : u"");
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, DWORD* nameLength, DWORD*, LPTSTR, DWORD*,
                  void*) {
    const std::u16string path = PathOf(key, nullptr);
    if (path.empty())
        return ERROR_INVALID_HANDLE;
    if (!name || !nameLength)
        return ERROR_INVALID_PARAMETER;
    // The list is built again on every call, so enumerating n sub-keys asks the store n times.
    const auto subKeys = RegistryStore::Instance().SubKeys(path);
    if (index >= subKeys.size())
        return ERROR_NO_MORE_ITEMS;
    const std::u16string& s = subKeys[index];
    // nameLength counts characters and must leave room for the terminator: a 5-character name
    // needs 6. The length returned on success leaves the terminator out.
    if (*nameLength <= s.size()) {
        *nameLength = static_cast<DWORD>(s.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::copy(s.begin(), s.end(), name);
    name[s.size()] = 0;
    *nameLength = static_cast<DWORD>(s.size());
    return ERROR_SUCCESS;
}
