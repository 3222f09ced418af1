// zafora-cli clip on a real X display (the test runs under Xvfb), the
// clipboard read the way another program reads it, through xclip: the value
// is there while the command waits and gone when it ends, what another
// program copies meanwhile stays, Ctrl-C clears at once (a kill too), the
// value never stands in a process's arguments nor on standard output, and
// every bad command line ends with its code before anything is copied.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "CliFixture.h"
#include "CliProcess.h"
#include "model/Field.h"

using namespace clitest;

namespace {

const std::string kValue = "s3cr\xc3\xa9t clip value";
const std::string kOther = "copied by another program";

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What a paste would give; nothing when the clipboard is empty.
std::string Clipboard() {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        popen("xclip -selection clipboard -out 2>/dev/null", "r"), pclose);
    std::string text;
    char buffer[256];
    size_t n = 0;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        text.append(buffer, n);
    return text;
}

bool WaitForClipboard(const std::string& text, double seconds) {
    for (const double end = Now() + seconds; Now() < end;) {
        if (Clipboard() == text)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Whether any process of the user has `text` among its arguments.
bool InSomeProcessList(const std::string& text) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string cmdline = ReadBytes(entry.path().string() + "/cmdline");
        if (cmdline.find(text) != std::string::npos)
            return true;
    }
    return false;
}

class ClipTest : public ::testing::Test {
protected:
    // The X server may still be starting when the first test runs: a
    // clipboard tool started then fails, which is not what is tested here.
    static void SetUpTestSuite() {
        for (int i = 0; i < 100 && system("xdpyinfo >/dev/null 2>&1") != 0; ++i)
            usleep(100 * 1000);
    }

    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
        device_.MakeSafe(u"pw", {{u"Web",
                                  0,
                                  {{0,
                                    {{kFieldText, u"Site", u"Mail"},
                                     {kFieldText, u"Password", u"s3cr\u00e9t clip value"},
                                     {kFieldText, u"Login", u""}},
                                    u""}}}});
    }

    // zafora-cli started with the password on standard input; its output
    // goes to files of the device's temporary folder.
    pid_t Start(const std::vector<std::string>& args) {
        return StartCliProcess(args, {{"ZAFORA_DEVICE_DIR", device_.Folder()}},
                               device_.WriteFile("in.txt", "pw\n"), OutFile(), ErrFile());
    }
    std::string OutFile() const { return device_.Folder() + "/../out.txt"; }
    std::string ErrFile() const { return device_.Folder() + "/../err.txt"; }

    Device device_;
};

}  // namespace

TEST_F(ClipTest, TheValueStaysForTheSecondsThenTheClipboardIsEmpty) {
    const double start = Now();
    const pid_t pid = Start({"clip", "Web", "Mail", "password", "--seconds", "2"});
    ASSERT_TRUE(WaitForClipboard(kValue, 5)) << ReadBytes(ErrFile());
    EXPECT_FALSE(InSomeProcessList(kValue));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const double waited = Now() - start;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadBytes(ErrFile());
    EXPECT_GE(waited, 2.0);
    EXPECT_LT(waited, 10.0);
    EXPECT_EQ(Clipboard(), "");
    EXPECT_EQ(ReadBytes(OutFile()), "");
    EXPECT_NE(ReadBytes(ErrFile()).find("cleared"), std::string::npos) << ReadBytes(ErrFile());
}

TEST_F(ClipTest, WhatAnotherProgramCopiesMeanwhileStays) {
    const double start = Now();
    const pid_t pid = Start({"clip", "Web", "Mail", "Password", "--seconds", "30"});
    ASSERT_TRUE(WaitForClipboard(kValue, 5)) << ReadBytes(ErrFile());
    ASSERT_EQ(
        system(
            ("printf '" + kOther + "' | xclip -selection clipboard -in >/dev/null 2>&1").c_str()),
        0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadBytes(ErrFile());
    EXPECT_LT(Now() - start, 20.0);  // it need not wait for a value it no longer owns
    EXPECT_EQ(Clipboard(), kOther);
    EXPECT_NE(ReadBytes(ErrFile()).find("another program"), std::string::npos);
}

TEST_F(ClipTest, CtrlCClearsTheClipboardAtOnceAndAKillLeavesNothing) {
    const pid_t pid = Start({"clip", "Web", "Mail", "Password"});
    ASSERT_TRUE(WaitForClipboard(kValue, 5)) << ReadBytes(ErrFile());
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_EQ(Clipboard(), "");

    // Killed outright, it cannot clear: the tool ends with it all the same.
    const pid_t killed = Start({"clip", "Web", "Mail", "Password"});
    ASSERT_TRUE(WaitForClipboard(kValue, 5)) << ReadBytes(ErrFile());
    kill(killed, SIGKILL);
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    EXPECT_TRUE(WaitForClipboard("", 5));
}

TEST_F(ClipTest, BadCommandLinesEndWithTheirCodeAndCopyNothing) {
    ASSERT_EQ(
        system(
            ("printf '" + kOther + "' | xclip -selection clipboard -in >/dev/null 2>&1").c_str()),
        0);
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int code;
        std::string message;
        std::map<std::string, std::string> env;
    };
    const std::map<std::string, std::string> device = {{"ZAFORA_DEVICE_DIR", device_.Folder()}};
    auto noDesktop = device;
    noDesktop["DISPLAY"] = "";
    noDesktop["WAYLAND_DISPLAY"] = "";
    auto noTool = device;
    noTool["PATH"] = "/nonexistent";
    const Case cases[] = {
        {{"clip", "Web", "Mail", "Password"}, "wrong\n", 1, "", device},
        {{"clip", "Web", "Mail", "Login"}, "pw\n", 64, "is empty", device},
        {{"clip", "Web", "Mail", "PIN"}, "pw\n", 64, "no field \"PIN\"", device},
        {{"clip", "Web", "Mail", "Password#2"}, "pw\n", 64, "no field", device},
        {{"clip", "Web", "Mail"}, "pw\n", 64, "wrong number of operands", device},
        {{"clip", "Web", "Mail", "Password", "2"}, "pw\n", 64, "", device},
        {{"clip", "Web", "Mail", "Password", "--seconds", "0"}, "pw\n", 64, "--seconds", device},
        {{"clip", "Web", "Mail", "Password", "--seconds", "x"}, "pw\n", 64, "--seconds", device},
        {{"clip", "Web", "Mail", "Password", "--json"}, "pw\n", 64, "--json", device},
        {{"clip", "Web", "Mail", "Password"}, "pw\n", 74, "no desktop clipboard", noDesktop},
        {{"clip", "Web", "Mail", "Password"}, "pw\n", 74, "cannot start xclip", noTool},
    };
    testkit::TempFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProcessRun run = RunCliProcess(c.args, c.env, c.input, scratch.Path(), 20);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Clipboard(), kOther);
    }
    // The value given as "-" operands works like every reading command's.
    const ProcessRun run = RunCliProcess({"clip", "-", "-", "-", "--seconds", "1"}, device,
                                         "pw\nWeb\nMail\nPassword\n", scratch.Path(), 20);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Clipboard(), "");
}
