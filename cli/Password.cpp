#include "cli/Password.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "cli/Text.h"

namespace cli {

namespace {

// Echo off for the life of the object.
class NoEcho {
public:
    explicit NoEcho(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~NoEcho() {
        if (active_)
            tcsetattr(fd_, TCSAFLUSH, &saved_);
    }

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

}  // namespace

bool ReadPassword(int fd, const char* prompt, secure::SecretText& password) {
    password.clear();
    const bool terminal = isatty(fd) != 0;
    std::basic_string<char, std::char_traits<char>, secure::WipingAllocator<char>> line;
    bool any = false;
    {
        std::unique_ptr<NoEcho> quiet;
        if (terminal) {
            std::fputs(prompt, stderr);
            std::fflush(stderr);
            quiet = std::make_unique<NoEcho>(fd);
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
            line += c;
            c = 0;
        }
    }
    if (terminal)
        std::fputs("\n", stderr);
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
