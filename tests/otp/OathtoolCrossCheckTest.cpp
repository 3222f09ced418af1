// Codes checked against an independent implementation: the system's
// oathtool, for a few hundred random seeds, times, digits, periods and
// hashes. Skipped with a message where oathtool is not installed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "otp/TotpCode.h"
#include "tests/otp/OtpTestKit.h"

// Handed to posix_spawn as the child's environment, so oathtool runs with the same variables as
// the test process.
extern char** environ;

namespace otp {
namespace {

// Walks PATH's colon-separated entries in order and returns the first candidate this process may
// execute, or an empty string, which makes the test skip. An empty entry stands for the current
// directory, so with PATH "/usr/bin::/bin" the search tries "/usr/bin/oathtool", "./oathtool",
// then "/bin/oathtool".
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // With PATH unset the search falls back to these two directories.
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        // X_OK requires the file to be executable by this process, not merely present.
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs the program without a shell; its standard output, or nullopt when it
// could not start or failed.
std::optional<std::string> RunProgram(const std::string& program,
                                      const std::vector<std::string>& args) {
    // argv[0] is the program path, followed by each argument and ending in the null pointer the
    // spawn call expects; the pointers borrow from program and args, which outlive the call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    // O_CLOEXEC closes the child's inherited copies of both pipe ends at exec, so only the
    // duplicate on its standard output stays open there.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end; standard error is left as it was.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end at once so that read returns 0 when the child exits; with it
    // still open the loop below would never end.
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t got;
    // Reads only after a successful spawn, and drains the pipe before waitpid so a child writing
    // more than the pipe buffers is not left blocked.
    while (spawned == 0 && (got = read(fds[0], buffer, sizeof(buffer))) > 0)
        out.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    // A spawn error, a wait that reports another pid, death by a signal or a nonzero exit all give
    // nullopt, and any output read is dropped; the short circuit keeps pid from being used when
    // spawning failed.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

// Each round parses a link built from random bytes, checks the secret comes back byte for byte,
// then compares three consecutive codes with oathtool's output, one code per line.
TEST(OathtoolCrossCheckTest, RandomSeedsGiveTheSameCodes) {
    const std::string oathtool = FindOnPath("oathtool");
    if (oathtool.empty())
        GTEST_SKIP() << "oathtool is not installed (Debian package oathtool); cross-check skipped";

    static constexpr const char* kHashNames[] = {"SHA1", "SHA256", "SHA512"};
    static constexpr const char* kToolHashes[] = {"sha1", "sha256", "sha512"};
    constexpr int kSeeds = 300;
    constexpr int kStepsPerSeed = 3;  // the period of the time and the two after it
    // A fixed seed makes every run draw the same cases, so a failing case can be reproduced.
    std::mt19937_64 random(20260613);
    for (int i = 0; i < kSeeds; ++i) {
        std::string secret(std::uniform_int_distribution<size_t>(10, 80)(random), '\0');
        for (char& byte : secret)
            byte = static_cast<char>(random());
        // hash indexes both name tables, so the link's algorithm and oathtool's --totp option
        // always name the same hash.
        const int hash = static_cast<int>(random() % 3);
        const int digits = static_cast<int>(6 + random() % 3);
        const uint32_t period =
            i % 4 == 0 ? 30 : std::uniform_int_distribution<uint32_t>(1, 300)(random);
        // Mostly today's range; some far past 2038, where 32-bit counters break.
        const int64_t time = std::uniform_int_distribution<int64_t>(
            0, i % 5 == 0 ? 40000000000 : 4000000000)(random);

        const std::string link = "otpauth://totp/Test:x?secret=" + testkit::Base32(secret) +
                                 "&algorithm=" + kHashNames[hash] +
                                 "&digits=" + std::to_string(digits) +
                                 "&period=" + std::to_string(period);
        SCOPED_TRACE(link + " at " + std::to_string(time));
        TotpSeed seed;
        ASSERT_EQ(TotpSeed::Parse(testkit::Widen(link), seed), SeedProblem::kNone);
        ASSERT_EQ(testkit::SecretHex(seed), testkit::Hex(secret));

        // oathtool gets the secret in hex rather than base32, so the two sides decode it
        // independently; a window of kStepsPerSeed - 1 asks for the code at time and the periods
        // after it.
        const std::optional<std::string> expected = RunProgram(
            oathtool,
            {std::string("--totp=") + kToolHashes[hash], "--digits=" + std::to_string(digits),
             "--time-step-size=" + std::to_string(period) + "s", "--now=@" + std::to_string(time),
             "--window=" + std::to_string(kStepsPerSeed - 1), testkit::Hex(secret)});
        ASSERT_TRUE(expected.has_value()) << "oathtool failed";
        std::string got;
        // Rebuilds oathtool's output format: one code per line for time, time + period and time +
        // 2 × period; int64_t{period} makes the product 64-bit before it is added to time.
        for (int step = 0; step < kStepsPerSeed; ++step)
            got += std::string(ComputeTotp(seed, time + step * int64_t{period}).Text()) + "\n";
        ASSERT_EQ(got, *expected);
    }
}

}  // namespace
}  // namespace otp
