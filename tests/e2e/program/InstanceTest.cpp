// One copy at a time: a second start brings the first forward and ends
// with 1; "Destroy" closes the running copy.
#include <gtest/gtest.h>

#include <fstream>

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
        out << "sleep 30\n";
        out << "expect never reached\n";
    }
    const std::map<std::string, std::string> env = {
        {"ZAFORA_BACKEND", "headless"},
        {"ZAFORA_DEVICE_DIR", device.Folder() + "/device"},
        {"ZAFORA_SCRIPT", script}};
    testkit::ChildProcess first(ZAFORA_PROGRAM, {}, env, device.Path("first.err"));
    // Wait until the first copy has its window (a second start then ends with 1).
    int second = -1;
    for (int i = 0; i < 100 && second != 1; ++i)
        second = device.Run({"sleep 0.1"}).exitCode;
    EXPECT_EQ(second, 1);
    // "destroy" in other letter case is a normal start, which again finds the copy.
    EXPECT_EQ(device.Run({"sleep 0.1"}, {"destroy"}).exitCode, 1);
    EXPECT_EQ(device.Run({}, {"Destroy"}).exitCode, 0);
    // WM_CLOSE ends the first copy normally, before its script runs out.
    EXPECT_EQ(first.Wait(20), 0) << testkit::ReadFile(device.Path("first.err"));
    // With no copy running, "Destroy" changes nothing and ends with 0.
    EXPECT_EQ(device.Run({}, {"Destroy"}).exitCode, 0);
}
