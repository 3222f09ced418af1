// The running program allows no core dump: its core limit is 0 even when
// it was started with none, and a signal that dumps core leaves none.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "ProgramRun.h"

namespace {

TEST(CoreDump, TheRunningProgramLeavesNone) {
    e2e::Device device;
    const std::string script = device.Path("script.txt");
    std::ofstream(script) << "expect Interface language\nsleep 10\n";
    const std::string folder = device.Folder();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Started as permissively as the system lets it.
        rlimit most{};
        getrlimit(RLIMIT_CORE, &most);
        most.rlim_cur = most.rlim_max;
        setrlimit(RLIMIT_CORE, &most);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("ZAFORA_BACKEND", "headless", 1);
        setenv("ZAFORA_DEVICE_DIR", (folder + "/device").c_str(), 1);
        setenv("ZAFORA_SCRIPT", script.c_str(), 1);
        freopen("/dev/null", "w", stderr);
        execl(ZAFORA_PROGRAM, ZAFORA_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    // The limits drop as the program starts; wait for it (or give up after 10 s).
    std::pair<std::string, std::string> limit;
    for (int i = 0; i < 100; ++i) {
        limit = testkit::CoreLimit(pid);
        if (limit.first == "0" && limit.second == "0")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(limit.first, "0");
    EXPECT_EQ(limit.second, "0");

    kill(pid, SIGQUIT);  // its default action dumps core
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(WCOREDUMP(status));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().rfind("core", 0), std::string::npos)
            << entry.path();
}

}  // namespace
