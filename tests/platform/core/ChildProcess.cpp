/*
 * Starts a program in a forked child with extra environment variables and its standard error sent
 * to a file, and waits for it with a time limit, killing it when the time runs out. The exit
 * status is cached in status_ once reaped, so Running, Wait and the destructor never reap twice;
 * the destructor kills a child still running. Helpers read a whole file, a process's core size
 * limits and an RGB PNG.
 */
#include "tests/platform/core/ChildProcess.h"

#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testkit {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env,
                           const std::string& stderrFile) {
    // In the parent pid_ becomes the child's id, or -1 when fork fails, which Running then treats
    // as not running.
    pid_ = fork();
    if (pid_ != 0)
        return;
    // Only the child gets here; the variables are set before exec so the program inherits them.
    for (const auto& [k, v] : env)
        setenv(k.c_str(), v.c_str(), 1);
    // When the file cannot be opened, standard error stays as it was.
    const int fd = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0)
        dup2(fd, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // argv starts with the program path and ends with the null entry execv requires.
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit leaves the copied parent state, such as stdio buffers
    // and atexit handlers, untouched.
    _exit(127);
}

ChildProcess::~ChildProcess() {
    if (Running()) {
        // The killed child is reaped so it does not stay a zombie.
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
}

bool ChildProcess::Running() {
    // A status other than -1 means the child was already reaped, so waitpid is not called again.
    if (pid_ <= 0 || status_ != -1)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

int ChildProcess::Wait(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Polls every 10 milliseconds until the child ends or the deadline passes.
    while (Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        return -1;
    }
    // A child ended by a signal gives -1, like one killed for running too long.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, const std::string& stderrFile,
               double seconds) {
    ChildProcess child(program, args, env, stderrFile);
    return child.Wait(seconds);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::pair<std::string, std::string> CoreLimit(pid_t pid) {
    std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/limits"));
    const std::string title = "Max core file size";
    std::string line, soft, hard;
    // rfind with position 0 only matches the title at the start of the line; the two words after
    // it are the soft and hard limits, and both stay empty when no such line exists.
    while (std::getline(in, line))
        if (line.rfind(title, 0) == 0)
            std::istringstream(line.substr(title.size())) >> soft >> hard;
    return {soft, hard};
}

bool ReadPng(const std::string& path, int* width, int* height, std::vector<unsigned char>* rgb) {
    png_image image;
    // The simplified libpng API needs a zeroed structure with its version set before reading.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    // The size follows the RGB format set above, three bytes per pixel; a row stride of 0 means
    // rows are packed.
    rgb->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr))
        return false;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
}

}  // namespace testkit
