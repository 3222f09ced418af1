// The program's persistent settings under one registry key. The key is
// never held open between operations: each one opens (creating the key if
// it has been removed meanwhile), does its one registry call and closes.
// Failures are false results; callers apply their defaults.
#pragma once

#include <cstddef>

#include "platform/Types.h"

// The settings key under HKEY_LOCAL_MACHINE.
inline constexpr const char16_t* kSettingsKeyPath = u"Software\\Quorvane Software\\Zafora";

class SettingsStore {
public:
    static constexpr size_t kMaxPath = 260;

    SettingsStore() = default;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    virtual ~SettingsStore();

    // Keeps root and path and makes sure the key exists. False for a null
    // root or path, a path of kMaxPath characters or more, or a key that
    // cannot be created.
    bool Open(HKEY root, const char16_t* path);
    // The stored type is not checked; value is 0 unless the read succeeds.
    bool ReadDword(const char16_t* name, DWORD& value);
    // capacity in characters, terminator included. A value that does not
    // fit, terminator included, fails and leaves buffer empty.
    bool ReadString(const char16_t* name, char16_t* buffer, size_t capacity);
    bool WriteDword(const char16_t* name, DWORD value);
    bool WriteString(const char16_t* name, const char16_t* text);
    void DeleteValue(const char16_t* name);
    void Close();

private:
    bool OpenKey();
    void CloseKey();

    HKEY root_ = nullptr;
    HKEY key_ = nullptr;
    char16_t path_[kMaxPath] = {};
};
