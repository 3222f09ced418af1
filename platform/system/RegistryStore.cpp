/*
 * Keeps the registry as a text file and as an in-memory map of keys indexed by upper-cased path;
 * each key holds values indexed by upper-cased name. Every operation first calls Refresh, which
 * reloads the file when its stamp has changed, so processes see one another's writes. A change is
 * made in memory, written by Save through a temporary file and rename, and undone in memory if the
 * save fails. With no file set, the registry lives in memory only. The file is a header line, then
 * "[path]" lines, each followed by "name=type:hex" lines.
 */
#include "platform/system/RegistryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "platform/Messages.h"
#include "platform/system/DevicePaths.h"

namespace platform {

namespace {

// The first line must match exactly, or the whole file is treated as damaged.
constexpr char kHeader[] = "ZAFORA-REGISTRY 1";

// Modification time in nanoseconds plus a size term, so a rewrite within the same timestamp is
// still seen when the size differs; -1 when the file is missing.
int64_t Stamp(const std::string& file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec +
           st.st_size * 7;
}

// Escapes the characters that delimit the format: '=' ends a value name, ']' ends a key line, and
// newlines end lines. For example "a=b" becomes "a\eb".
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '=')
            out += "\\e";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == ']')
            out += "\\b";
        else
            out += c;
    }
    return out;
}

// Reverses Escape. A lone backslash at the end or an unknown escape makes the line invalid, and
// with it the whole file.
bool Unescape(const std::string& s, std::string* out) {
    out->clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            *out += s[i];
            continue;
        }
        if (++i >= s.size())
            return false;
        switch (s[i]) {
            case '\\':
                *out += '\\';
                break;
            case 'e':
                *out += '=';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            case 'b':
                *out += ']';
                break;
            default:
                return false;
        }
    }
    return true;
}

// The parent path of "ROOT\a\b" is "ROOT\a"; a root has none.
std::u16string ParentOf(const std::u16string& path) {
    const size_t cut = path.rfind(u'\\');
    return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

}  // namespace

RegistryStore& RegistryStore::Instance() {
    static RegistryStore* store = new RegistryStore();
    return *store;
}

// Only ASCII a-z are upper-cased, so "Software" and "SOFTWARE" match, but letters outside ASCII
// must match exactly.
std::u16string RegistryStore::Fold(const std::u16string& s) {
    std::u16string out = s;
    for (auto& c : out)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    return out;
}

// Drops the cache so the next Refresh reads the new file.
void RegistryStore::SetFile(const std::string& hostPath) {
    file_ = hostPath;
    keys_.clear();
    loaded_ = false;
    stamp_ = -1;
    loadProblem_.clear();
}

void RegistryStore::Refresh() {
    if (file_.empty()) {
        loaded_ = true;
        return;
    }
    // The stamp is taken before the file is read, so a write that lands during the read changes
    // the stamp and causes another reload on the next call.
    const int64_t stamp = Stamp(file_);
    if (loaded_ && stamp == stamp_)
        return;
    loaded_ = true;
    stamp_ = stamp;
    keys_.clear();
    // While the file is missing, stamp -1 matches, so the registry stays empty without reloading
    // until a file appears.
    if (stamp < 0)
        return;  // no file yet: an empty registry
    FILE* f = std::fopen(file_.c_str(), "rb");
    if (!f)
        return;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    if (!Load(text)) {
        // Keep the damaged file for inspection and go on with an empty registry.
        keys_.clear();
        const std::string aside = file_ + ".damaged";
        std::rename(file_.c_str(), aside.c_str());
        loadProblem_ = "the registry file " + file_ + " is damaged; it was moved to " + aside;
        std::fprintf(stderr, "zafora: %s\n", loadProblem_.c_str());
        // After the rename the file is gone and its stamp is -1, so the next call does not reload
        // unless a new file appears.
        stamp_ = -1;
    }
}

bool RegistryStore::Load(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return false;
    Key* current = nullptr;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return false;
            std::string path;
            if (!Unescape(line.substr(1, line.size() - 2), &path) || path.empty())
                return false;
            const std::u16string p = FromUtf8(path);
            // A repeated key section merges into the earlier one, and the spelling of its last
            // section header is kept.
            Key& k = keys_[Fold(p)];
            k.path = p;
            current = &k;
            continue;
        }
        if (!current)
            return false;
        const size_t eq = line.find('=');
        // The colon is searched for from '=' onward, so a colon inside a value name is allowed.
        const size_t colon = line.find(':', eq == std::string::npos ? 0 : eq);
        if (eq == std::string::npos || colon == std::string::npos)
            return false;
        std::string name;
        if (!Unescape(line.substr(0, eq), &name))
            return false;
        Value v;
        v.name = FromUtf8(name);
        char* end = nullptr;
        const std::string typeText = line.substr(eq + 1, colon - eq - 1);
        v.type = static_cast<DWORD>(std::strtoul(typeText.c_str(), &end, 10));
        // *end must be the terminator, so a type of "4x" or an empty type is refused.
        if (typeText.empty() || *end)
            return false;
        const std::string hex = line.substr(colon + 1);
        // An odd number of hex digits, or a value longer than kMaxValueSize bytes, rejects the
        // file.
        if (hex.size() % 2 || hex.size() / 2 > kMaxValueSize)
            return false;
        for (size_t i = 0; i < hex.size(); i += 2) {
            const std::string byte = hex.substr(i, 2);
            const unsigned long b = std::strtoul(byte.c_str(), &end, 16);
            // strtoul accepts a leading sign or space, so the first digit is checked separately:
            // "+f" would parse as 15 but is refused here.
            if (*end || !isxdigit(static_cast<unsigned char>(byte[0])))
                return false;
            v.data.push_back(static_cast<BYTE>(b));
        }
        // When a value name repeats, the last line's value is kept.
        current->values[Fold(v.name)] = std::move(v);
    }
    return true;
}

std::string RegistryStore::Serialize() const {
    std::string out = std::string(kHeader) + "\n";
    static const char kHex[] = "0123456789abcdef";
    for (const auto& [folded, key] : keys_) {
        out += "[" + Escape(ToUtf8(key.path)) + "]\n";
        for (const auto& [vf, v] : key.values) {
            // The type is written in decimal, and the data as two lower-case hex digits per byte,
            // so bytes 0x01 0xAB become "01ab".
            out += Escape(ToUtf8(v.name)) + "=" + std::to_string(v.type) + ":";
            for (BYTE b : v.data) {
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
            out += "\n";
        }
    }
    return out;
}

bool RegistryStore::Save() {
    if (file_.empty())
        return true;
    const std::string text = Serialize();
    // The temporary name includes the process id, so two processes saving at the same moment do
    // not write into one file.
    const std::string temp = file_ + ".tmp." + std::to_string(getpid());  // one per writing process
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // A write interrupted by a signal is retried; a zero or failed write ends the save.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    // close is always attempted, even after a failed write or fsync, so the descriptor is not
    // leaked.
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(temp.c_str(), file_.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // The folder is synced so that the rename itself survives a crash; a path without a '/' skips
    // this step.
    const std::string folder =
        file_.substr(0, file_.rfind('/') == std::string::npos ? 0 : file_.rfind('/'));
    if (!folder.empty()) {
        const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    // Recording the new stamp keeps the next Refresh from reloading this process's own write.
    stamp_ = Stamp(file_);
    return true;
}

bool RegistryStore::KeyExists(const std::u16string& path) {
    Refresh();
    return keys_.count(Fold(path)) != 0;
}

LONG RegistryStore::CreateKey(const std::u16string& path, bool* created) {
    Refresh();
    if (created)
        *created = false;
    if (keys_.count(Fold(path)))
        return ERROR_SUCCESS;
    // The whole map is copied so that a failed save can restore it exactly.
    const auto before = keys_;
    // Also adds each missing ancestor up to the root, so "HKCU\A\B" adds "HKCU\A" and "HKCU" too;
    // entries that already exist keep their spelling.
    for (std::u16string p = path; !p.empty(); p = ParentOf(p)) {
        Key& k = keys_[Fold(p)];
        if (k.path.empty())
            k.path = p;
    }
    if (!Save()) {
        keys_ = before;
        return ERROR_WRITE_FAULT;
    }
    if (created)
        *created = true;
    return ERROR_SUCCESS;
}

LONG RegistryStore::DeleteKey(const std::u16string& path) {
    Refresh();
    const std::u16string folded = Fold(path);
    // A root has no parent, so it is reported as not found and is never deleted.
    if (!keys_.count(folded) || ParentOf(path).empty())
        return ERROR_FILE_NOT_FOUND;
    const auto before = keys_;
    for (auto it = keys_.begin(); it != keys_.end();) {
        // Matches the key and everything below it. The prefix must be followed by a backslash, so
        // deleting "HKCU\A" leaves "HKCU\AB" in place.
        const bool inside =
            it->first == folded ||
            (it->first.size() > folded.size() && it->first.compare(0, folded.size(), folded) == 0 &&
             it->first[folded.size()] == u'\\');
        it = inside ? keys_.erase(it) : std::next(it);
    }
    if (!Save()) {
        keys_ = before;
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

LONG RegistryStore::SetValue(const std::u16string& path, const std::u16string& name, DWORD type,
                             const BYTE* data, size_t size) {
    Refresh();
    auto it = keys_.find(Fold(path));
    if (it == keys_.end())
        return ERROR_FILE_NOT_FOUND;  // the key was deleted meanwhile
    // Null data is accepted only with size 0, which stores an empty value.
    if (size > kMaxValueSize || (!data && size))
        return ERROR_INVALID_PARAMETER;
    Value v;
    v.name = name;
    v.type = type;
    if (size)
        v.data.assign(data, data + size);
    auto& values = it->second.values;
    const std::u16string folded = Fold(name);
    auto old = values.find(folded);
    const bool had = old != values.end();
    // The old value is kept so that a failed save can put it back; a new name is simply erased
    // instead.
    Value previous = had ? old->second : Value{};
    values[folded] = std::move(v);
    if (!Save()) {
        if (had)
            values[folded] = previous;
        else
            values.erase(folded);
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

LONG RegistryStore::QueryValue(const std::u16string& path, const std::u16string& name, Value* out) {
    Refresh();
    auto it = keys_.find(Fold(path));
    if (it == keys_.end())
        return ERROR_FILE_NOT_FOUND;
    auto v = it->second.values.find(Fold(name));
    if (v == it->second.values.end())
        return ERROR_FILE_NOT_FOUND;
    if (out)
        *out = v->second;
    return ERROR_SUCCESS;
}

LONG RegistryStore::DeleteValue(const std::u16string& path, const std::u16string& name) {
    Refresh();
    auto it = keys_.find(Fold(path));
    if (it == keys_.end())
        return ERROR_FILE_NOT_FOUND;
    auto v = it->second.values.find(Fold(name));
    if (v == it->second.values.end())
        return ERROR_FILE_NOT_FOUND;
    Value previous = v->second;
    it->second.values.erase(v);
    if (!Save()) {
        // The erased value is put back under its folded name, so the map is the same as before the
        // call.
        it->second.values[Fold(name)] = previous;
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

std::vector<std::u16string> RegistryStore::SubKeys(const std::u16string& path) {
    Refresh();
    std::vector<std::u16string> out;
    // Returns direct children only, since the text after "PATH\" must contain no further
    // backslash. Names keep their stored spelling.
    const std::u16string folded = Fold(path) + u"\\";
    for (const auto& [f, k] : keys_)
        if (f.size() > folded.size() && f.compare(0, folded.size(), folded) == 0 &&
            f.find(u'\\', folded.size()) == std::u16string::npos)
            out.push_back(k.path.substr(folded.size()));
    return out;
}

}  // namespace platform
