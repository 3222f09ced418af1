// Runs a program as a child process with extra environment variables, its
// standard error kept in a file, and waits for it with a time limit.
#pragma once

#include <sys/types.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, const std::string& stderrFile);
    ~ChildProcess();
    // Exit code, or -1 when it had to be killed after `seconds` or died of a signal.
    int Wait(double seconds);
    bool Running();

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Runs to the end: the exit code.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, const std::string& stderrFile,
               double seconds = 60);

std::string ReadFile(const std::string& path);

// A running process's soft and hard core file size limits, as
// /proc/<pid>/limits shows them ("0", "unlimited", ...).
std::pair<std::string, std::string> CoreLimit(pid_t pid);

// Reads an RGB PNG; false when it cannot.
bool ReadPng(const std::string& path, int* width, int* height, std::vector<unsigned char>* rgb);

}  // namespace testkit
