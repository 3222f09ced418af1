// One copy at a time: a second start brings the first forward and ends
// with 1; "Destroy" closes the running copy.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ChildProcess.h"
#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;

TEST(Instance, SecondStartEndsWithOneAndDestroyClosesTheRunningCopy) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    // The first copy logs in and then answers other copies for a while.
    const std::string script = device.Path("first.txt");
    {
        std::ofstream out(script);
        for (const std::string& line : e2e::Login("pw"))
            out << line << "\n";
        out << "texts " << device.Path("ready.txt") << "\n";
        out << "sleep 30\n";
        out << "expect never reached\n";
    }
    const std::map<std::string, std::string> env = {
        {"ZAFORA_BACKEND", "headless"},
        {"ZAFORA_DEVICE_DIR", device.Folder() + "/device"},
        {"ZAFORA_SCRIPT", script}};
    testkit::ChildProcess first(ZAFORA_PROGRAM, {}, env, device.Path("first.err"));
    // Wait until the first copy has logged in. Probing with second starts
    // before that would race: a probe that finds nobody becomes the running
    // copy itself, and the first one would then end with 1.
    for (int i = 0; i < 600 && !std::filesystem::exists(device.Path("ready.txt")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(std::filesystem::exists(device.Path("ready.txt")))
        << testkit::ReadFile(device.Path("first.err"));
    EXPECT_EQ(device.Run({"sleep 0.1"}).exitCode, 1);
    // "destroy" in other letter case is a normal start, which again finds the copy.
    EXPECT_EQ(device.Run({"sleep 0.1"}, {"destroy"}).exitCode, 1);
    EXPECT_EQ(device.Run({}, {"Destroy"}).exitCode, 0);
    // WM_CLOSE ends the first copy normally, before its script runs out.
    EXPECT_EQ(first.Wait(20), 0) << testkit::ReadFile(device.Path("first.err"));
    // With no copy running, "Destroy" changes nothing and ends with 0.
    EXPECT_EQ(device.Run({}, {"Destroy"}).exitCode, 0);
}

// "Destroy" while the password screen covers a card after the idle lock:
// the program ends at once, with or without a value copied before the lock
// (the password screen ended by the close is no unlock: the screens below
// must not take the wiped card for an empty one and ask about it forever).
TEST(Instance, DestroyEndsALockedProgramOverACard) {
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "after a copy" : "without a copy");
        Device device;
        ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
        const std::string script = device.Path("first.txt");
        {
            std::ofstream out(script);
            for (const std::string& line : e2e::Login("pw"))
                out << line << "\n";
            out << "tap-text Samples\nexpect Gym locker\nkey enter\nexpect Location\n";
            if (copy)
                out << "key right-soft\ntap-text Copy\nclipboard Gym locker\n";
            out << "wait 61\nexpect Enter the password\n";
            out << "texts " << device.Path("ready.txt") << "\n";
            out << "sleep 30\nexpect never reached\n";
        }
        const std::map<std::string, std::string> env = {
            {"ZAFORA_BACKEND", "headless"},
            {"ZAFORA_DEVICE_DIR", device.Folder() + "/device"},
            {"ZAFORA_SCRIPT", script}};
        testkit::ChildProcess first(ZAFORA_PROGRAM, {}, env, device.Path("first.err"));
        for (int i = 0; i < 600 && !std::filesystem::exists(device.Path("ready.txt")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(std::filesystem::exists(device.Path("ready.txt")))
            << testkit::ReadFile(device.Path("first.err"));
        EXPECT_EQ(device.Run({}, {"Destroy"}).exitCode, 0);
        EXPECT_EQ(first.Wait(10), 0) << testkit::ReadFile(device.Path("first.err"));
    }
}
