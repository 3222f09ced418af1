// Runs the zafora-cli executable as a process, with standard input given
// as text, and keeps what it printed.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace clitest {

struct ProcessRun {
    int code = -1;  // -1: killed after the time limit or ended by a signal
    std::string out;
    std::string err;
};

// Starts zafora-cli with standard input from inFile and its output into
// outFile and errFile (made anew); env is added to this process's
// environment. The child's process id.
pid_t StartCliProcess(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const std::string& inFile,
                      const std::string& outFile, const std::string& errFile);

ProcessRun RunCliProcess(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& input,
                         const std::string& scratchFolder, double seconds = 60);

}  // namespace clitest
