/*
 * Watches folders through a single inotify descriptor, opened at the first Start, and maps each
 * public id to an inotify watch plus the window and message to post. Poll removes watches of dead
 * windows, drains every waiting event, and folds them per inotify watch so that each id gets at
 * most one message per Poll. Two Starts on the same folder receive the same inotify descriptor.
 * EndWatch therefore removes the kernel watch only when no other id still uses it, and a folder
 * that vanished ends all ids on it.
 */
#include "platform/window/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"

namespace platform {

namespace {

struct Watch {
    int descriptor = -1;  // inotify's watch descriptor
    HWND hwnd = nullptr;
    UINT message = 0;
};

// Stays -1 until a Start first succeeds, and is not closed in this file.
int g_fd = -1;
// Ids start at 1 so that 0 can mean failure, and ids are never reused.
int g_nextId = 1;
std::map<int, Watch> g_watches;  // by id

// IN_ONLYDIR makes inotify_add_watch fail on a path that is not a folder.
constexpr uint32_t kChanges =
    IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;
// IN_IGNORED arrives whenever the kernel drops a watch, after any of the others.
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

void EndWatch(std::map<int, Watch>::iterator it) {
    // Other watches may share the descriptor (one folder, two windows).
    bool shared = false;
    for (auto other = g_watches.begin(); other != g_watches.end(); ++other)
        if (other != it && other->second.descriptor == it->second.descriptor)
            shared = true;
    if (!shared && g_fd >= 0)
        inotify_rm_watch(g_fd, it->second.descriptor);
    g_watches.erase(it);
}

}  // namespace

int FolderWatch::Start(HWND hwnd, UINT message, const std::string& hostFolder, std::string* error) {
    if (g_fd < 0) {
        // Non-blocking, so the read loop in Poll ends with EAGAIN instead of waiting.
        g_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (g_fd < 0) {
            if (error)
                *error = std::string("cannot watch folders: ") + std::strerror(errno);
            return 0;
        }
    }
    const int descriptor = inotify_add_watch(g_fd, hostFolder.c_str(), kChanges | kFolderGone);
    if (descriptor < 0) {
        if (error)
            *error = "cannot watch " + hostFolder + ": " + std::strerror(errno);
        return 0;
    }
    const int id = g_nextId++;
    g_watches[id] = Watch{descriptor, hwnd, message};
    return id;
}

void FolderWatch::Stop(int id) {
    auto it = g_watches.find(id);
    if (it != g_watches.end())
        EndWatch(it);
}

bool FolderWatch::IsRunning(int id) {
    return g_watches.count(id) != 0;
}

int FolderWatch::Fd() {
    return g_fd;
}

void FolderWatch::Poll() {
    if (g_fd < 0)
        return;
    // Dead windows' watches end before events are read, so no message is posted to them.
    for (auto it = g_watches.begin(); it != g_watches.end();) {
        if (!WindowManager::Instance().IsLive(it->second.hwnd)) {
            auto gone = it++;
            EndWatch(gone);
        } else {
            ++it;
        }
    }
    // Keys are watch descriptors, so a burst of events collapses to one entry. The value is true
    // once any event says the folder went.
    std::map<int, bool> changed;  // inotify descriptor -> folder gone
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = read(g_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;  // EAGAIN: nothing more waits
        // A record is the header plus len bytes of padded name. A partial header at the end stops
        // the loop.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            // Events on the folder itself have len 0 and are never treated as hidden.
            const bool hidden = e->len > 0 && e->name[0] == '.';
            // "|= false" creates the entry without clearing a true set earlier, so IN_CREATE
            // followed by IN_DELETE_SELF still yields true.
            if (e->mask & (kFolderGone | IN_Q_OVERFLOW))
                changed[e->wd] |= (e->mask & kFolderGone) != 0;
            else if (!hidden)
                changed[e->wd] |= false;
            // The overflow event's own wd matches no stored descriptor. Every watch is therefore
            // marked here instead.
            if (e->mask & IN_Q_OVERFLOW)  // events were lost: every watch hears of it
                for (const auto& [id, w] : g_watches)
                    changed[w.descriptor] |= false;
        }
    }
    for (const auto& [descriptor, gone] : changed) {
        for (auto it = g_watches.begin(); it != g_watches.end();) {
            if (it->second.descriptor != descriptor) {
                ++it;
                continue;
            }
            // wParam is the id. After a "gone" message, IsRunning returns false for that id.
            PostMessage(it->second.hwnd, it->second.message, static_cast<WPARAM>(it->first), 0);
            if (gone) {
                // The kernel dropped the watch itself; only forget it.
                it = g_watches.erase(it);
            } else {
                ++it;
            }
        }
    }
}

}  // namespace platform
