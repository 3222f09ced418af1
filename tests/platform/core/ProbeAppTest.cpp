// The program's start, scripts, screenshots and single instance, with the
// probe program run as a real process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/platform/core/ChildProcess.h"
#include "tests/platform/core/TempFolder.h"

namespace {

using testkit::ReadFile;

class ProbeAppTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }
    // Each run gets its own script file: a copy still starting must not read another's.
    std::map<std::string, std::string> Env(const std::string& script) {
        const std::string file = Path("script" + std::to_string(++scripts) + ".txt");
        std::ofstream(file) << script;
        return {{"ZAFORA_BACKEND", "headless"},
                {"ZAFORA_DEVICE_DIR", Path("device")},
                {"ZAFORA_SCRIPT", file},
                {"ZAFORA_START_TIME", "2026-12-12T10:00:00"},
                {"ZAFORA_TIMEZONE", "Europe/Berlin"},
                {"LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS}};
    }
    int scripts = 0;
    int Run(const std::string& script, std::vector<std::string> args = {}) {
        return testkit::RunProgram(PROBE_APP, args, Env(script), Path("stderr.txt"));
    }
    struct Pixel {
        int r, g, b;
    };
    Pixel At(const std::string& png, int x, int y) {
        int w = 0, h = 0;
        std::vector<unsigned char> rgb;
        if (!testkit::ReadPng(png, &w, &h, &rgb) || x >= w || y >= h)
            return {-1, -1, -1};
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        return {p[0], p[1], p[2]};
    }
    testkit::TempFolder dir;
};

TEST_F(ProbeAppTest, ScriptDrivesTheProgramAndScreenshotsShowIt) {
    const std::string script =
        "expect Hello\n"
        "tap-text Hello\n"
        "shot " +
        Path("before.png") +
        "\n"
        "tap 50 100\n"
        "shot " +
        Path("after.png") +
        "\n"
        "wait 599\n"
        "texts " +
        Path("texts1.txt") +
        "\n"
        "wait 1\n"
        "expect Locked\n"
        "hold 100 290\n"
        "expect Held\n"
        "tap 100 290\n"
        "expect Tapped\n"
        "away\n"
        "return\n"
        "expect Away seen\n"
        "rotate\n"
        "shot " +
        Path("rotated.png") + "\n";
    ASSERT_EQ(Run(script), 0) << ReadFile(Path("stderr.txt"));
    const Pixel red = At(Path("before.png"), 50, 100), blue = At(Path("after.png"), 50, 100);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.b, 50);
    EXPECT_GT(blue.b, 200);
    EXPECT_LT(blue.r, 50);
    const Pixel white = At(Path("before.png"), 200, 300);
    EXPECT_GT(white.r + white.g + white.b, 700);
    const Pixel bar = At(Path("before.png"), 230, 5);  // the top bar
    EXPECT_LT(bar.r, 40);
    EXPECT_GT(bar.b, 60);
    // Before the ten minutes were up the program had not locked.
    const std::string texts = ReadFile(Path("texts1.txt"));
    EXPECT_NE(texts.find("\tHello"), std::string::npos);
    EXPECT_EQ(texts.find("Locked"), std::string::npos);
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(testkit::ReadPng(Path("rotated.png"), &w, &h, &rgb));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // The device folder was prepared and the registry written.
    EXPECT_TRUE(std::filesystem::is_directory(Path("device/Program Files/Zafora")));
    EXPECT_NE(ReadFile(Path("device/registry.dat")).find("HasKeyboard"), std::string::npos);
}

TEST_F(ProbeAppTest, AFailingLineEndsTheRunWithThree) {
    EXPECT_EQ(Run("wait 1\nexpect Not on the screen\nshot " + Path("never.png") + "\n"), 3);
    const std::string err = ReadFile(Path("stderr.txt"));
    EXPECT_NE(err.find("line 2"), std::string::npos) << err;
    EXPECT_NE(err.find("Not on the screen"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(Path("never.png")));
    EXPECT_EQ(Run("tap 500 10\n"), 3);  // outside the screen
    EXPECT_EQ(Run("jump 1 2\n"), 3);    // not a command
    EXPECT_EQ(Run("tap-text Nowhere\n"), 3);
    auto smartphone = Env("tap 10 100\n");
    smartphone["ZAFORA_EDITION"] = "smartphone";
    EXPECT_EQ(testkit::RunProgram(PROBE_APP, {}, smartphone, Path("stderr.txt")), 3);
    EXPECT_NE(ReadFile(Path("stderr.txt")).find("no touch screen"), std::string::npos);
}

TEST_F(ProbeAppTest, TheProgramsOwnExitCodeWinsWhenItEndsFirst) {
    EXPECT_EQ(Run("key enter\nwait 5\nshot " + Path("late.png") + "\n"), 5);
    EXPECT_FALSE(std::filesystem::exists(Path("late.png")));
    // Bad settings are refused before the program starts.
    auto env = Env("wait 1\n");
    env["ZAFORA_SCREEN"] = "tiny";
    EXPECT_EQ(testkit::RunProgram(PROBE_APP, {}, env, Path("stderr.txt")), 4);
    EXPECT_NE(ReadFile(Path("stderr.txt")).find("ZAFORA_SCREEN"), std::string::npos);
    // A zone the database does not hold is no silent UTC.
    env = Env("wait 1\n");
    env["ZAFORA_TIMEZONE"] = "Mars/Olympus_Mons";
    EXPECT_EQ(testkit::RunProgram(PROBE_APP, {}, env, Path("stderr.txt")), 4);
    const std::string err = ReadFile(Path("stderr.txt"));
    EXPECT_NE(err.find("ZAFORA_TIMEZONE is not a known time zone: Mars/Olympus_Mons"),
              std::string::npos)
        << err;
}

TEST_F(ProbeAppTest, ASecondCopyFindsTheFirstAndClosesIt) {
    // The first copy runs for up to a minute of real time, answering other copies.
    testkit::ChildProcess first(PROBE_APP, {}, Env("sleep 60\n"), Path("first.txt"));
    auto env = Env("");
    int found = 9;
    for (int i = 0; i < 100 && found == 9; ++i) {
        found = testkit::RunProgram(PROBE_APP, {"single"}, env, Path("single.txt"), 10);
        if (found == 9 || found == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (found == 0)
            found = 9;  // ran normally: the first copy was not listening yet
    }
    EXPECT_EQ(found, 1) << ReadFile(Path("single.txt"));
    EXPECT_EQ(testkit::RunProgram(PROBE_APP, {"Destroy"}, env, Path("destroy.txt"), 10), 0)
        << ReadFile(Path("destroy.txt"));
    // The first copy got WM_CLOSE and ended with its own code, long before its minute.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(first.Wait(15), 6) << ReadFile(Path("first.txt"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Nothing is left to find.
    EXPECT_EQ(testkit::RunProgram(PROBE_APP, {"Destroy"}, env, Path("destroy.txt"), 10), 9);
}

}  // namespace
