#include "platform/system/DevicePaths.h"

#include <strings.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/gfx/Utf.h"
#include "platform/system/PrivateFolder.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string g_deviceFolder;
std::string g_storageCard;

constexpr char kStorageCardName[] = "Storage Card";

}  // namespace

std::string ToUtf8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

std::u16string FromUtf8(const std::string& s) {
    return Utf8ToUtf16(s);
}

std::string DefaultDeviceFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/')
        return std::string(xdg) + "/zafora/device";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/zafora/device";
}

std::string DeviceFolder() {
    if (g_deviceFolder.empty())
        g_deviceFolder = DefaultDeviceFolder();
    return g_deviceFolder;
}

void SetDeviceFolder(const std::string& hostPath) {
    g_deviceFolder = hostPath;
    while (g_deviceFolder.size() > 1 && g_deviceFolder.back() == '/')
        g_deviceFolder.pop_back();
}

std::string StorageCardFolder() {
    return g_storageCard;
}

bool SetStorageCard(const std::string& hostPath, std::string* error) {
    g_storageCard.clear();
    if (hostPath.empty())
        return true;
    if (hostPath[0] != '/') {
        if (error)
            *error = "the storage card must be an absolute path: " + hostPath;
        return false;
    }
    std::error_code ec;
    if (fs::exists(hostPath, ec) && !CheckOwnFolder(hostPath, "the storage card", error))
        return false;
    std::string folder = hostPath;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    g_storageCard = folder;
    return true;
}

std::string SyncedFolderHoldingDevice(const std::string& syncFolder) {
    std::error_code ec;
    const fs::path device = fs::weakly_canonical(DeviceFolder(), ec);
    if (ec)
        return std::string();
    if (!syncFolder.empty()) {
        fs::path sync = fs::weakly_canonical(syncFolder, ec);
        if (!ec && sync.has_relative_path() && sync.filename().empty())
            sync = sync.parent_path();  // a trailing slash
        if (!ec) {
            // Component by component: "/a/sync2" is not inside "/a/sync".
            auto [end, at] = std::mismatch(sync.begin(), sync.end(), device.begin(), device.end());
            if (end == sync.end())
                return sync.string();
        }
    }
    for (fs::path folder = device; !folder.empty(); folder = folder.parent_path()) {
        if (fs::exists(folder / ".stfolder", ec))
            return folder.string();
        if (folder == folder.root_path())
            break;
    }
    return std::string();
}

const char16_t* StorageCardDevicePath() {
    return u"\\Storage Card";
}

const char16_t* ProgramFolderDevicePath() {
    return u"\\Program Files\\Zafora";
}
const char16_t* ProgramModuleDevicePath() {
    return u"\\Program Files\\Zafora\\zafora.exe";
}

std::string DeviceToHostPath(const char16_t* devicePath) {
    if (!devicePath)
        return std::string();
    return DeviceToHostPath(std::u16string(devicePath));
}

std::string DeviceToHostPath(const std::u16string& devicePath) {
    // Split on either separator; drop "." and resolve ".." inside the device.
    std::vector<std::string> parts;
    std::u16string part;
    auto flush = [&] {
        if (part.empty() || part == u".") {
        } else if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
        } else {
            parts.push_back(ToUtf8(part));
        }
        part.clear();
    };
    for (char16_t c : devicePath) {
        if (c == u'\\' || c == u'/')
            flush();
        else
            part += c;
    }
    flush();
    std::string path = DeviceFolder();
    size_t first = 0;
    // The card's own name is matched without regard to case, as every name.
    if (!g_storageCard.empty() && !parts.empty() &&
        !strcasecmp(parts[0].c_str(), kStorageCardName)) {
        path = g_storageCard;
        first = 1;
    }
    bool exists = true;
    for (size_t i = first; i < parts.size(); ++i) {
        const std::string& name = parts[i];
        std::string next = path + "/" + name;
        std::error_code ec;
        if (exists && !fs::exists(next, ec)) {
            // The device's file system ignores case: find the stored spelling.
            bool found = false;
            for (const auto& entry : fs::directory_iterator(path, ec)) {
                const std::string stored = entry.path().filename().string();
                if (!strcasecmp(stored.c_str(), name.c_str())) {
                    next = path + "/" + stored;
                    found = true;
                    break;
                }
            }
            if (!found)
                exists = false;
        }
        path = next;
    }
    return path;
}

namespace {

// The installed files that belong in the program folder: everything below
// data/ and loc/ and the language modules, as paths relative to installDir.
std::vector<std::string> InstalledFiles(const std::string& installDir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const char* sub : {"data", "loc"}) {
        const fs::path from = fs::path(installDir) / sub;
        if (!fs::is_directory(from, ec))
            continue;
        for (auto it = fs::recursive_directory_iterator(from, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec))
                files.push_back(fs::relative(it->path(), installDir, ec).string());
    }
    for (const auto& entry : fs::directory_iterator(installDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("loc_zf.", 0) == 0 && entry.is_regular_file(ec))
            files.push_back(name);
    }
    return files;
}

// Copies back every installed file that the program folder lacks (the
// first start's clean-up deletes the pictures of other screens, and the
// screen may differ at the next start). Files present are left as they
// are. Each file appears whole or not at all; a file that cannot be copied
// is reported and left out, and the program says what it cannot load.
void RestoreMissing(const std::string& installDir, const std::string& program) {
    std::error_code ec;
    for (const std::string& relative : InstalledFiles(installDir)) {
        const fs::path target = fs::path(program) / relative;
        // Present, or not known to be missing: left alone.
        if (fs::symlink_status(target, ec).type() != fs::file_type::not_found)
            continue;
        const fs::path partial = target.string() + ".restoring." + std::to_string(::getpid());
        std::string why;
        if (!MakePrivateFolders(target.parent_path().string(), &why)) {
            std::fprintf(stderr, "zafora: cannot restore %s: %s\n", target.string().c_str(),
                         why.c_str());
            continue;
        }
        fs::copy_file(fs::path(installDir) / relative, partial,
                      fs::copy_options::overwrite_existing, ec);
        if (!ec)
            fs::rename(partial, target, ec);
        if (ec) {
            std::error_code ignore;
            fs::remove(partial, ignore);
            std::fprintf(stderr, "zafora: cannot restore %s: %s\n", target.string().c_str(),
                         ec.message().c_str());
        }
    }
}

}  // namespace

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, static_cast<size_t>(n));
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? "." : path.substr(0, cut);
}

bool PrepareDeviceFolder(const std::string& installDir, std::string* error) {
    std::error_code ec;
    const std::string device = DeviceFolder();
    const std::string program = device + "/Program Files/Zafora";
    // New folders are the user's alone; an existing device folder that
    // others could write to is refused (they could swap the safe's files).
    if (!MakePrivateFolders(device, error) || !CheckDeviceFolder(device, error) ||
        !MakePrivateFolders(device + "/Windows", error))
        return false;
    if (fs::exists(program, ec)) {
        RestoreMissing(installDir, program);
        return true;
    }
    // Several copies may start at once on a new device folder: each stages
    // its own copy, and the first rename wins.
    const std::string staging =
        device + "/Program Files/.Zafora.preparing." + std::to_string(::getpid());
    fs::remove_all(staging, ec);
    std::string why;
    const bool made = MakePrivateFolders(staging, &why);
    auto fail = [&](const std::string& what) {
        std::error_code ignore;
        fs::remove_all(staging, ignore);
        if (error)
            *error = what;
        return false;
    };
    if (!made)
        return fail(why);
    for (const char* sub : {"data", "loc"}) {
        const std::string from = installDir + "/" + sub;
        if (!fs::is_directory(from, ec))
            continue;
        fs::copy(from, staging + "/" + sub, fs::copy_options::recursive, ec);
        if (ec)
            return fail("cannot copy " + from + ": " + ec.message());
    }
    for (const auto& entry : fs::directory_iterator(installDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("loc_zf.", 0) != 0 || !entry.is_regular_file())
            continue;
        fs::copy_file(entry.path(), staging + "/" + name, ec);
        if (ec)
            return fail("cannot copy " + entry.path().string() + ": " + ec.message());
    }
    // The folder appears complete or not at all.
    fs::rename(staging, program, ec);
    if (ec) {
        std::error_code again;
        if (fs::is_directory(program, again)) {
            fs::remove_all(staging, again);
            return true;  // another copy finished first
        }
        return fail("cannot create " + program + ": " + ec.message());
    }
    return true;
}

}  // namespace platform
