// The registry's keys and values, kept in one file in the device folder.
//
// File layout (text, UTF-8): a first line "ZAFORA-REGISTRY 1", then per
// key a line "[ROOT\path]" and per value a line "name=TYPE:HEX" (name with
// '\\', '=' and line breaks escaped; TYPE the decimal value type; HEX the
// data bytes). Every change is written at once to a temporary file, flushed
// and renamed over the old file, so a crash leaves the old or the new
// registry, never a mix. A change that cannot be written is undone and
// reported. The file is read again when another process changed it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace platform {

class RegistryStore {
public:
    struct Value {
        std::u16string name;  // as first written
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    struct Key {
        std::u16string path;                     // "HKLM\Software\..." as first written
        std::map<std::u16string, Value> values;  // by folded name
    };

    static RegistryStore& Instance();

    // Where the file lives; forgets what was loaded (tests, start-up).
    void SetFile(const std::string& hostPath);
    const std::string& File() const { return file_; }
    // Message of the last load that found a damaged file (kept aside as
    // "<file>.damaged"); empty when none.
    const std::string& LoadProblem() const { return loadProblem_; }

    // Paths are "ROOT\sub\key", compared without regard to case.
    bool KeyExists(const std::u16string& path);
    // Creates the key and its parents; ERROR_SUCCESS or an error code.
    LONG CreateKey(const std::u16string& path, bool* created);
    LONG DeleteKey(const std::u16string& path);  // with its sub-keys
    LONG SetValue(const std::u16string& path, const std::u16string& name, DWORD type,
                  const BYTE* data, size_t size);
    LONG QueryValue(const std::u16string& path, const std::u16string& name, Value* out);
    LONG DeleteValue(const std::u16string& path, const std::u16string& name);
    std::vector<std::u16string> SubKeys(const std::u16string& path);

    static std::u16string Fold(const std::u16string& s);
    static constexpr size_t kMaxValueSize = 1 << 20;

private:
    void Refresh();
    bool Load(const std::string& text);
    std::string Serialize() const;
    bool Save();

    std::string file_;
    std::string loadProblem_;
    bool loaded_ = false;
    int64_t stamp_ = -1;  // modification time and size of the file last read or written
    std::map<std::u16string, Key> keys_;  // by folded path
};

}  // namespace platform
