// A card changed on two devices, brought together by zafora-cli merge: the
// program says so once when the card is opened, and then no more (the
// card's empty fields are gone by then: leaving a card removes them).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

namespace {

// zafora-cli on a device folder, the password on its standard input.
int Cli(const std::string& deviceDir, const std::string& arguments, const std::string& errors) {
    return e2e::RunCli(ZAFORA_CLI, deviceDir, arguments, errors);
}

}  // namespace

TEST(MergeMark, TheProgramTellsOnceThatACardChangedOnTwoDevices) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    // The usual start of a second device: a copy of the device folder.
    const std::string here = device.Folder() + "/device";
    const std::string there = device.Folder() + "/other-device";
    std::filesystem::copy(here, there, std::filesystem::copy_options::recursive);
    std::filesystem::remove(there + "/zafora.lock");
    const std::string errors = device.Path("cli-errors.txt");
    ASSERT_EQ(Cli(here, "edit Samples 'Gym locker' --field Code=1111", errors), 0);
    ASSERT_EQ(Cli(there, "edit Samples 'Gym locker' --field Code=2222", errors), 0);
    ASSERT_EQ(Cli(here, "merge '" + there + "'", errors), 0);

    const auto run = device.Run(
        e2e::Login("pw") + Lines{"tap-text Samples", "key enter", "expect changed on two devices",
                                 "key enter", "expect Location", "key back",
                                 "texts " + device.Path("back.txt"), "key enter", "expect Lock",
                                 "texts " + device.Path("again.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Texts("again.txt"), Not(Contains(HasSubstr("two devices"))));
}
