#include "cli/Password.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <memory>
#include <string>

#include "cli/CliError.h"
#include "cli/Text.h"

namespace cli {

namespace {

// The terminal as it was before echo was turned off, for the signal handler.
int g_terminal = -1;
termios g_saved{};

// Ctrl-C or a kill while the password is typed must not leave the terminal
// without echo.
void RestoreAndRaise(int signal) {
    if (g_terminal >= 0)
        tcsetattr(g_terminal, TCSAFLUSH, &g_saved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Echo off for the life of the object.
class NoEcho {
public:
    explicit NoEcho(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &g_saved) != 0)
            return;
        termios quiet = g_saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
        g_terminal = fd_;
        for (size_t i = 0; i < std::size(kSignals); ++i)
            previous_[i] = std::signal(kSignals[i], RestoreAndRaise);
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~NoEcho() {
        if (active_)
            tcsetattr(fd_, TCSAFLUSH, &g_saved);
        for (size_t i = 0; i < std::size(kSignals); ++i)
            std::signal(kSignals[i], previous_[i]);
        g_terminal = -1;
    }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
    int fd_;
    void (*previous_[std::size(kSignals)])(int) = {};
    bool active_ = false;
};

}  // namespace

bool ReadPassword(int fd, const char* prompt, secure::SecretText& password) {
    password.clear();
    const bool terminal = isatty(fd) != 0;
    std::basic_string<char, std::char_traits<char>, secure::WipingAllocator<char>> line;
    bool any = false;
    bool nul = false;
    {
        std::unique_ptr<NoEcho> quiet;
        if (terminal) {
            // Echo goes off first: nothing typed after the prompt may show.
            quiet = std::make_unique<NoEcho>(fd);
            std::fputs(prompt, stderr);
            std::fflush(stderr);
        }
        // One byte at a time: nothing after the first line is taken from the input.
        for (;;) {
            char c = 0;
            const ssize_t n = read(fd, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            any = true;
            if (c == '\n')
                break;
            // The engine takes the password up to its first NUL: the rest would be dropped unseen.
            nul = nul || c == '\0';
            line += c;
            c = 0;
        }
    }
    if (terminal)
        std::fputs("\n", stderr);
    if (nul) {
        secure::WipeString(line);
        throw CliError(kExitBadInput,
                       "the password holds a NUL character, which a password "
                       "cannot hold");
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::u16string decoded;
    const bool ok = any && DecodeUtf8(line, decoded);
    password.assign(decoded.begin(), decoded.end());
    secure::WipeString(decoded);
    secure::WipeString(line);
    return ok;
}

}  // namespace cli
