#include "cli/DesktopClipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CliError.h"

namespace cli {

namespace {

// The tool of the desktop in force: Wayland first (an X server beside it
// serves only X programs).
std::vector<std::string> CopyTool() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        return {"wl-copy", "--foreground", "--type", "text/plain;charset=utf-8"};
    const char* x11 = std::getenv("DISPLAY");
    if (x11 && *x11)
        return {"xclip", "-quiet", "-selection", "clipboard", "-in"};
    throw CliError(kExitOutput, "no desktop clipboard: neither WAYLAND_DISPLAY nor DISPLAY is set");
}

// The signals that end the wait: the clipboard is cleared before they take effect.
sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Starts the tool with its standard input on a pipe; standard output goes
// to /dev/null and standard error to `errors`, a file in memory (a tool
// left behind must not hold the caller's pipes). It runs in a process group of its own (the
// terminal's Ctrl-C reaches this process, which clears), and ends with this process even when that
// is killed: no value is left on the clipboard by a killed command.
pid_t Start(const std::vector<std::string>& args, int errors, int* input) {
    int data[2], failure[2];
    if (pipe2(data, O_CLOEXEC) != 0)
        throw CliError(kExitOutput, "cannot start " + args[0]);
    if (pipe2(failure, O_CLOEXEC) != 0) {
        close(data[0]);
        close(data[1]);
        throw CliError(kExitOutput, "cannot start " + args[0]);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(data[0], 0);
        dup2(null, 1);
        dup2(errors >= 0 ? errors : null, 2);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvp(argv[0], argv.data());
        const int error = errno;
        if (write(failure[1], &error, sizeof error) < 0) {
        }
        _exit(127);
    }
    close(data[0]);
    close(failure[1]);
    int error = pid < 0 ? errno : 0;
    if (pid > 0) {
        // The pipe closes at the exec: nothing read means the tool runs.
        ssize_t n = 0;
        while ((n = read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        if (n != static_cast<ssize_t>(sizeof error))
            error = 0;
        else
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
    close(failure[0]);
    if (error != 0) {
        close(data[1]);
        throw CliError(kExitOutput, "cannot start " + args[0] + " for the desktop clipboard (" +
                                        std::string(strerror(error)) + ")");
    }
    *input = data[1];
    return pid;
}

// Writes the whole value; false when the tool closed its input first.
bool WriteAll(int fd, std::string_view value) {
    // A tool that ends early must not end this process by SIGPIPE.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    bool ok = true;
    while (!value.empty()) {
        const ssize_t n = write(fd, value.data(), value.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        value.remove_prefix(static_cast<size_t>(n));
    }
    sigaction(SIGPIPE, &previous, nullptr);
    return ok;
}

// What the tool said on its standard error, on one line and cut short: it
// says why it failed ("Can't open display", ...).
std::string ToolSaid(int errors) {
    if (errors < 0)
        return {};
    char text[240];
    const ssize_t n = pread(errors, text, sizeof text, 0);
    std::string said;
    for (ssize_t i = 0; i < n; ++i)
        said += static_cast<unsigned char>(text[i]) < 0x20 ? ' ' : text[i];
    while (!said.empty() && said.back() == ' ')
        said.pop_back();
    return said.empty() ? said : ": " + said;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void RequireDesktopClipboard() {
    CopyTool();
}

ClipboardEnd CopyForAWhile(std::string_view value, int seconds) {
    const std::vector<std::string> tool = CopyTool();
    const sigset_t ending = EndingSignals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &ending, &previous);
    const int errors = memfd_create("clipboard-tool-errors", MFD_CLOEXEC);
    int input = -1;
    pid_t pid = -1;
    try {
        pid = Start(tool, errors, &input);
    } catch (...) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (errors >= 0)
            close(errors);
        throw;
    }
    const bool written = WriteAll(input, value);
    close(input);
    if (!written) {
        Stop(pid);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        const std::string said = ToolSaid(errors);
        if (errors >= 0)
            close(errors);
        throw CliError(kExitOutput, tool[0] + " did not take the value" + said);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    pid_t ended = 0;
    int signal = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 || (ended < 0 && errno == EINTR)) {
        if (ended == 0 && std::chrono::steady_clock::now() >= deadline)
            break;
        const timespec tick{0, 50 * 1000 * 1000};
        signal = sigtimedwait(&ending, nullptr, &tick);
        if (signal > 0)
            break;
    }
    if (ended != pid)
        Stop(pid);  // the time is up, or a signal came: the clipboard empties with the tool
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (signal > 0) {
        // Ended as the signal would have ended it, once the value is off the clipboard.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        raise(signal);
    }
    std::string said = ToolSaid(errors);
    if (errors >= 0)
        close(errors);
    if (ended == pid && WIFSIGNALED(status))
        said += " (ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    if (ended == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        throw CliError(kExitOutput,
                       tool[0] + " could not put the value on the desktop clipboard" + said);
    return ended == pid ? ClipboardEnd::kReplaced : ClipboardEnd::kCleared;
}

}  // namespace cli
