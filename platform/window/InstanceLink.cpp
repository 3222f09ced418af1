/*
 * Lets copies of the program that use the same device folder find each other and reach each
 * other's windows over Unix stream sockets. Each copy listens at <pid>.sock inside a private
 * folder named by a hash of the device folder. Poll answers one-line text requests (FIND,
 * FOREGROUND, SEND) with one-line replies. FindRemote asks the other sockets in turn and wraps the
 * first hit in a proxy Window holding the exported token. SendRemote and ForegroundRemote later
 * route through the socket recorded for that proxy. Start must succeed before FindRemote finds
 * anything, and Poll is meant to run when ListenFd is readable.
 */
#include "platform/window/InstanceLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/Messages.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/PrivateFolder.h"
#include "platform/window/Window.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

int g_listen = -1;
std::string g_folder;                    // where the sockets of this device live
std::string g_socketPath;                // ours
// Tokens map to windows of this copy and are dropped only by Stop. A token whose window has died
// answers GONE.
std::map<uint64_t, Window*> g_exported;  // tokens handed to other copies
uint64_t g_nextToken = 1;
// Links each proxy to the socket of the copy that exported its window.
std::map<Window*, std::string> g_proxies;  // proxy window -> socket of its copy

// How long Ask waits for each byte of a reply.
constexpr int kReplyTimeoutMs = 10000;

// Turns each UTF-16 unit into four lowercase hex digits, so u"Ab" becomes "00410062". No space can
// then split a request field, and the empty string becomes "-" so the field still exists for %s.
std::string Hex(const std::u16string& s) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (char16_t c : s)
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kHex[(c >> shift) & 15];
    return out.empty() ? "-" : out;
}

// Reverses Hex. A length that is not a multiple of four, or a group that is not fully parsed as
// hex, fails.
bool Unhex(const std::string& s, std::u16string* out) {
    out->clear();
    if (s == "-")
        return true;
    if (s.size() % 4)
        return false;
    for (size_t i = 0; i < s.size(); i += 4) {
        char* end = nullptr;
        const std::string part = s.substr(i, 4);
        const unsigned long v = std::strtoul(part.c_str(), &end, 16);
        if (*end)
            return false;
        *out += static_cast<char16_t>(v);
    }
    return true;
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    // Requires room for the terminating zero, which memset supplies. A longer path fails instead
    // of being truncated.
    if (path.size() >= sizeof addr->sun_path)
        return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size());
    return true;
}

// FNV-1a: the same name for the same device in every build.
std::string DeviceHash(const std::string& deviceFolder) {
    char resolved[PATH_MAX];
    // Resolving first makes different spellings of one folder hash alike. If resolving fails, the
    // text as given is hashed.
    const std::string path = realpath(deviceFolder.c_str(), resolved) ? resolved : deviceFolder;
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : path)
        h = (h ^ c) * 1099511628211ull;
    char name[24];
    // The 64-bit hash written as 16 hex digits.
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
    return name;
}

// The folder that holds the socket folders: the session's runtime folder,
// or else one of this user's in the shared temporary folder (*shared).
std::string SocketBase(bool* shared) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    *shared = !(runtime && runtime[0] == '/');
    if (!*shared)
        return runtime;
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/zafora-" +
           std::to_string(geteuid());
}

// Where the sockets of the device's copies live, without making anything.
std::string SocketFolderPath(const std::string& deviceFolder) {
    bool shared = false;
    return SocketBase(&shared) + "/zafora-" + DeviceHash(deviceFolder);
}

// An existing folder (EEXIST) is not an error in itself. CheckPrivateFolder decides whether it may
// be used.
bool SocketFolder(const std::string& deviceFolder, std::string* folder, std::string* error) {
    bool shared = false;
    const std::string base = SocketBase(&shared);
    if (shared) {
        // Another user may have made the name first, so it is used only when
        // it is ours and closed to others.
        if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error)
                *error = "cannot create the folder " + base + ": " + std::strerror(errno);
            return false;
        }
        if (!CheckPrivateFolder(base, error))
            return false;
    }
    *folder = SocketFolderPath(deviceFolder);
    if (mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot create the folder " + *folder + ": " + std::strerror(errno);
        return false;
    }
    return CheckPrivateFolder(*folder, error);
}

// Reads one byte at a time so nothing past the newline is taken. The timeout applies to each byte,
// a line of 4096 bytes or more fails, the newline is left out, and end of stream before it fails.
bool ReadLine(int fd, std::string* line, int timeoutMs) {
    line->clear();
    char c;
    while (line->size() < 4096) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        *line += c;
    }
    return false;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. Partial sends are
        // continued.
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Handle(const std::string& request) {
    auto& wm = WindowManager::Instance();
    char verb[16] = {};
    // %1099s leaves room for the terminating zero, which is 274 hex-encoded UTF-16 units.
    char a[1100] = {}, b[1100] = {};
    unsigned long long token = 0, c = 0, d = 0, e = 0;
    if (std::sscanf(request.c_str(), "%15s", verb) != 1)
        return "ERROR\n";
    if (!std::strcmp(verb, "FIND") &&
        std::sscanf(request.c_str(), "FIND %1099s %1099s", a, b) == 2) {
        std::u16string cls, title;
        if (!Unhex(a, &cls) || !Unhex(b, &title))
            return "ERROR\n";
        // Only this process's own windows answer: never pass a question on.
        auto& tops = wm.TopLevels();
        // The first match, searching from the end of the top-level list, is exported under a fresh
        // token, so each FIND makes a new token even for the same window. The reply carries the
        // token and the process id.
        for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
            Window* t = *it;
            if (t->processId != wm.processId || t->destroying || t->remoteToken)
                continue;
            // "-" matches anything. The class is compared case-folded and the title exactly.
            if (std::string(a) != "-" &&
                (!t->windowClass || FoldCase(t->windowClass->name) != FoldCase(cls)))
                continue;
            if (std::string(b) != "-" && t->text != title)
                continue;
            const uint64_t id = g_nextToken++;
            g_exported[id] = t;
            return "OK " + std::to_string(id) + " " + std::to_string(wm.processId) + "\n";
        }
        return "NONE\n";
    }
    if (!std::strcmp(verb, "FOREGROUND") &&
        std::sscanf(request.c_str(), "FOREGROUND %llu %llu", &token, &c) == 2) {
        auto it = g_exported.find(token);
        if (it == g_exported.end() || !wm.IsLive(it->second))
            return "GONE\n";
        // The popup flag travels in bit 0, as SetForegroundWindow expects.
        HWND target = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(it->second) | (c ? 1 : 0));
        return SetForegroundWindow(target) ? "OK 1\n" : "OK 0\n";
    }
    if (!std::strcmp(verb, "SEND") &&
        std::sscanf(request.c_str(), "SEND %llu %llu %llu %llu", &token, &c, &d, &e) == 4) {
        auto it = g_exported.find(token);
        if (it == g_exported.end() || !wm.IsLive(it->second))
            return "GONE\n";
        // Only WM_CLOSE and WM_NULL with zero parameters are accepted. The result comes back as a
        // signed decimal.
        if (c != WM_CLOSE && c != WM_NULL)
            return "REFUSED\n";
        const LRESULT r = SendMessage(it->second, static_cast<UINT>(c), 0, 0);
        return "OK " + std::to_string(static_cast<long long>(r)) + "\n";
    }
    return "ERROR\n";
}

// One request to the copy listening at `path`; empty on failure.
std::string Ask(const std::string& path, const std::string& request) {
    // Opens a new connection for each request.
    sockaddr_un addr;
    if (!FillAddress(path, &addr))
        return std::string();
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::string();
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        close(fd);
        // A refused connection to an existing socket file means nobody listens on it, so the file
        // is removed and later scans skip it.
        if (err == ECONNREFUSED)
            unlink(path.c_str());  // a copy that ended without cleaning up
        return std::string();
    }
    std::string reply;
    if (!WriteAll(fd, request) || !ReadLine(fd, &reply, kReplyTimeoutMs))
        reply.clear();
    close(fd);
    return reply;
}

}  // namespace

// Stop comes first so a restart closes the previous socket. If the folder cannot be made, g_folder
// stays empty and FindRemote returns nullptr.
bool InstanceLink::Start(const std::string& deviceFolder, std::string* error) {
    Stop();
    g_folder.clear();
    std::string folder, why;
    if (!SocketFolder(deviceFolder, &folder, &why)) {
        if (error)
            *error = why + "; other copies of the program cannot find this one";
        return false;
    }
    g_folder = folder;
    g_socketPath = g_folder + "/" + std::to_string(getpid()) + ".sock";
    sockaddr_un addr;
    if (!FillAddress(g_socketPath, &addr)) {
        if (error)
            *error = "socket path too long: " + g_socketPath;
        return false;
    }
    // A leftover file at this path would make bind fail.
    unlink(g_socketPath.c_str());
    // Non-blocking, so accept4 in Poll returns at once when nobody waits.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, 8) != 0) {
        if (error)
            *error = "cannot listen on " + g_socketPath + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    // Narrows access to the socket file to its owner.
    chmod(g_socketPath.c_str(), 0600);
    g_listen = fd;
    return true;
}

// Clearing the tokens makes every later request for them answer GONE.
void InstanceLink::Stop() {
    if (g_listen >= 0) {
        close(g_listen);
        unlink(g_socketPath.c_str());
    }
    g_listen = -1;
    g_exported.clear();
}

int InstanceLink::ListenFd() {
    return g_listen;
}

// Accepts until accept4 fails, usually with EAGAIN. Each request is answered before the next
// accept. Handle runs SendMessage and SetForegroundWindow on the calling thread.
void InstanceLink::Poll() {
    if (g_listen < 0)
        return;
    for (;;) {
        const int fd = accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        ucred peer{};
        socklen_t len = sizeof peer;
        // A peer with another user id is closed without an answer.
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != getuid()) {
            close(fd);
            continue;
        }
        std::string request;
        // A request must arrive within one second, or the connection is closed with no reply.
        if (ReadLine(fd, &request, 1000))
            WriteAll(fd, Handle(request));
        close(fd);
    }
}

// Sockets are tried in directory order, skipping this copy's own. The first OK wins, and the proxy
// gets the token, the process id and the asked title, but no window class.
HWND InstanceLink::FindRemote(LPCTSTR className, LPCTSTR windowName) {
    if (g_folder.empty())
        return nullptr;
    const std::string request = "FIND " + Hex(className ? className : u"") + " " +
                                Hex(windowName ? windowName : u"") + "\n";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(g_folder, ec)) {
        const std::string path = entry.path().string();
        if (path == g_socketPath || entry.path().extension() != ".sock")
            continue;
        const std::string reply = Ask(path, request);
        unsigned long long token = 0, pid = 0;
        if (std::sscanf(reply.c_str(), "OK %llu %llu", &token, &pid) != 2)
            continue;
        auto& wm = WindowManager::Instance();
        Window* proxy = wm.NewWindow();
        proxy->remoteToken = token;
        proxy->processId = static_cast<DWORD>(pid);
        proxy->text = windowName ? windowName : u"";
        g_proxies[proxy] = path;
        return proxy;
    }
    return nullptr;
}

// wParam and lParam are not forwarded. An unknown proxy, a refused message or any failure returns
// 0, the same as a real result of 0.
LRESULT InstanceLink::SendRemote(HWND proxy, UINT message, WPARAM, LPARAM) {
    auto it = g_proxies.find(proxy);
    if (it == g_proxies.end() || (message != WM_CLOSE && message != WM_NULL))
        return 0;
    const std::string reply = Ask(it->second, "SEND " + std::to_string(proxy->remoteToken) + " " +
                                                  std::to_string(message) + " 0 0\n");
    long long result = 0;
    return std::sscanf(reply.c_str(), "OK %lld", &result) == 1 ? static_cast<LRESULT>(result) : 0;
}

// Creates nothing, and needs no Start. When the base folder is shared, it must pass the privacy
// check as well as the device folder. A socket that accepts a connection counts as a running copy,
// with no request sent.
bool InstanceLink::IsRunning(const std::string& deviceFolder) {
    const std::string folder = SocketFolderPath(deviceFolder);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool sharedBase = !(runtime && runtime[0] == '/');
    if ((sharedBase && !CheckPrivateFolder(folder.substr(0, folder.rfind('/')), nullptr)) ||
        !CheckPrivateFolder(folder, nullptr))
        return false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string path = entry.path().string();
        sockaddr_un addr;
        if (entry.path().extension() != ".sock" || path == g_socketPath ||
            !FillAddress(path, &addr))
            continue;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        // A copy that listens accepts, even while it is busy or has no window yet.
        const bool listening = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        const int err = errno;
        close(fd);
        if (listening)
            return true;
        if (err == ECONNREFUSED)
            unlink(path.c_str());  // a copy that ended without cleaning up
    }
    return false;
}

// TRUE only for the exact reply "OK 1", since ReadLine strips the newline. A timeout, GONE or "OK
// 0" give FALSE.
BOOL InstanceLink::ForegroundRemote(HWND proxy, bool lastActivePopup) {
    auto it = g_proxies.find(proxy);
    if (it == g_proxies.end())
        return FALSE;
    const std::string reply = Ask(it->second, "FOREGROUND " + std::to_string(proxy->remoteToken) +
                                                  " " + (lastActivePopup ? "1" : "0") + "\n");
    return reply == "OK 1" ? TRUE : FALSE;
}

}  // namespace platform
