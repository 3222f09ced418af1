/*
 * Runs the built CLI binary as a real child process. RunCliProcess writes the input to a numbered
 * file, StartCliProcess forks and wires that file and two output files to the child's standard
 * streams, then the parent polls for exit until a deadline and reads back what was printed.
 */
#include "CliProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ChildProcess.h"

namespace clitest {

pid_t StartCliProcess(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const std::string& inFile,
                      const std::string& outFile, const std::string& errFile) {
    const pid_t pid = fork();
    // Environment changes and redirections happen only in the child, so the test process keeps its
    // own.
    if (pid == 0) {
        for (const auto& [k, v] : env)
            setenv(k.c_str(), v.c_str(), 1);
        const int in = open(inFile.c_str(), O_RDONLY);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(ZAFORA_CLI)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv returns only on failure; _exit avoids running the parent's exit handlers in the
        // child.
        execv(ZAFORA_CLI, argv.data());
        _exit(127);
    }
    return pid;
}

ProcessRun RunCliProcess(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& input,
                         const std::string& scratchFolder, double seconds) {
    // The static counter gives every run its own file names, so runs sharing one scratch folder
    // never read each other's output.
    static int runs = 0;
    const std::string base = scratchFolder + "/cli" + std::to_string(++runs);
    const std::string inFile = base + ".in", outFile = base + ".out", errFile = base + ".err";
    {
        const int fd = open(inFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            if (write(fd, input.data(), input.size()) < 0) {
            }
            close(fd);
        }
    }
    const pid_t pid = StartCliProcess(args, env, inFile, outFile, errFile);
    ProcessRun run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Polls every 10 ms; on timeout the child is killed and reaped, and status is set to -1 as the
    // timeout mark.
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A normal exit with 64 gives 64, while a timeout or a signal gives -1.
    run.code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = testkit::ReadFile(outFile);
    run.err = testkit::ReadFile(errFile);
    return run;
}

}  // namespace clitest
