/*
 * Stores named numbers and texts under one registry key given to Open. Open only records the root
 * and path and checks that the key can be created. Every read, write and delete then opens the
 * key, acts on it and closes it again, so no handle stays open between calls.
 */
#include "shell/SettingsStore.h"

#include <string_view>

#include "platform/system/Registry.h"

SettingsStore::~SettingsStore() {
    Close();
}

bool SettingsStore::Open(HKEY root, const char16_t* path) {
    if (!root || !path)
        return false;
    const std::u16string_view text(path);
    // The >= leaves room for the terminator in path_.
    if (text.size() >= kMaxPath)
        return false;
    root_ = root;
    text.copy(path_, text.size());
    path_[text.size()] = u'\0';
    if (!OpenKey())
        return false;
    CloseKey();
    return true;
}

bool SettingsStore::OpenKey() {
    if (!root_)
        return false;
    DWORD disposition = 0;
    // RegCreateKeyEx creates the key when it is missing, so a first write on a new device
    // succeeds.
    return RegCreateKeyEx(root_, path_, 0, nullptr, 0, 0, nullptr, &key_, &disposition) ==
           ERROR_SUCCESS;
}

void SettingsStore::CloseKey() {
    if (key_)
        RegCloseKey(key_);
    key_ = nullptr;
}

bool SettingsStore::ReadDword(const char16_t* name, DWORD& value) {
    value = 0;
    if (!OpenKey())
        return false;
    DWORD type = 0;
    DWORD size = sizeof value;
    const LONG result =
        RegQueryValueEx(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    CloseKey();
    // A failed read reports 0 as well as false, so callers that ignore the result read 0.
    if (result != ERROR_SUCCESS)
        value = 0;
    return result == ERROR_SUCCESS;
}

bool SettingsStore::ReadString(const char16_t* name, char16_t* buffer, size_t capacity) {
    if (!buffer || capacity == 0)
        return false;
    buffer[0] = u'\0';
    if (!OpenKey())
        return false;
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(capacity * sizeof(char16_t));
    const LONG result =
        RegQueryValueEx(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    CloseKey();
    if (result != ERROR_SUCCESS) {
        buffer[0] = u'\0';
        return false;
    }
    // A stored text without its terminator that fills the buffer would not
    // be a string; treat it as too long.
    const size_t units = size / sizeof(char16_t);
    // With capacity 64, a stored "3" is 4 bytes, so units is 2 and a terminator goes at buffer[2];
    // a text of exactly 128 bytes is kept only when its last unit is already 0.
    if (units < capacity) {
        buffer[units] = u'\0';
        return true;
    }
    if (buffer[capacity - 1] == u'\0')
        return true;
    buffer[0] = u'\0';
    return false;
}

bool SettingsStore::WriteDword(const char16_t* name, DWORD value) {
    if (!OpenKey())
        return false;
    const LONG result = RegSetValueEx(key_, name, 0, REG_DWORD,
                                      reinterpret_cast<const BYTE*>(&value), sizeof value);
    CloseKey();
    return result == ERROR_SUCCESS;
}

bool SettingsStore::WriteString(const char16_t* name, const char16_t* text) {
    if (!text || !OpenKey())
        return false;
    // The count includes the terminator, so the stored text is terminated.
    const size_t units = std::u16string_view(text).size() + 1;
    const LONG result = RegSetValueEx(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                      static_cast<DWORD>(units * sizeof(char16_t)));
    CloseKey();
    return result == ERROR_SUCCESS;
}

void SettingsStore::DeleteValue(const char16_t* name) {
    if (!OpenKey())
        return;
    // The result is ignored, so deleting a value that is absent is not reported.
    RegDeleteValue(key_, name);
    CloseKey();
}

void SettingsStore::Close() {
    CloseKey();
}
