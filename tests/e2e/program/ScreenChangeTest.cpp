// A device folder started first at one screen size starts at another: the
// installed pictures that the first start's clean-up deleted are copied back
// at each start, and what still cannot be loaded is said in a message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

struct SizeChange {
    const char* name;
    const char* first;
    const char* second;
};

class ScreenChange : public ::testing::TestWithParam<SizeChange> {};

TEST_P(ScreenChange, TheNextStartAtAnotherSizeShowsTheFolders) {
    const SizeChange& c = GetParam();
    Device device;
    const auto first = device.Run(e2e::FirstStart("pw"), {}, {{"ZAFORA_SCREEN", c.first}});
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    const auto second =
        device.Run(e2e::Login("pw") + Lines{"texts " + device.Path("folders.txt"),
                                            "shot " + device.Path("folders.png"),
                                            "tap-text Samples", "expect Gym locker"},
                   {}, {{"ZAFORA_SCREEN", c.second}});
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    EXPECT_EQ(second.errors, "");
    EXPECT_THAT(device.Texts("folders.txt"),
                testing::IsSupersetOf({"Folders", "Business", "Personal", "Samples"}));
    // The list background is drawn: the free area below the rows is not
    // plain white.
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(c.second, "%dx%d", &width, &height), 2);
    const long pixel = device.Pixel("folders.png", width / 2, height * 4 / 5);
    EXPECT_NE(pixel, -1);
    EXPECT_NE(pixel, 0xFFFFFFL);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenChange,
                         ::testing::Values(SizeChange{"SmallToLarge", "240x320", "480x640"},
                                           SizeChange{"LargeToSmall", "480x640", "240x320"},
                                           SizeChange{"ToSquare", "240x320", "320x320"},
                                           SizeChange{"WideToSmallest", "480x800", "176x220"},
                                           SizeChange{"PortraitToWide", "480x640", "480x800"}),
                         [](const ::testing::TestParamInfo<SizeChange>& info) {
                             return info.param.name;
                         });

// An installation of its own beside the built program, with hard links
// (copies where links cannot be made) so that the installed files can be
// left out.
std::string Install(const std::string& folder, const std::vector<std::string>& leftOut) {
    const fs::path built = fs::path(ZAFORA_PROGRAM).parent_path();
    fs::create_directories(folder);
    for (const auto& entry : fs::recursive_directory_iterator(built / "data")) {
        const fs::path relative = fs::relative(entry.path(), built);
        if (std::find(leftOut.begin(), leftOut.end(), relative.string()) != leftOut.end())
            continue;
        if (entry.is_directory())
            fs::create_directories(folder / relative);
        else
            fs::create_directories((folder / relative).parent_path());
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), folder / relative);
    }
    fs::copy(built / "loc", fs::path(folder) / "loc", fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(built)) {
        const std::string name = entry.path().filename().string();
        const bool wanted =
            name == "zafora" || name.rfind("loc_zf.", 0) == 0 || name.rfind("lib", 0) == 0;
        if (!wanted || !entry.is_regular_file())
            continue;
        std::error_code ec;
        fs::create_hard_link(entry.path(), fs::path(folder) / name, ec);
        if (ec)
            fs::copy_file(entry.path(), fs::path(folder) / name);
    }
    return folder + "/zafora";
}

TEST(ScreenChange, WhatTheInstallationLacksIsSaidInAMessage) {
    Device device;
    device.UseProgram(Install(device.Path("install"), {"data/icon.hgh.pak"}));
    const auto small = device.Run(e2e::FirstStart("pw"));
    ASSERT_EQ(small.exitCode, 0) << small.errors;
    // At the large size the card icons cannot be found anywhere.
    const auto large = device.Run({"expect could not be loaded", "texts " + device.Path("msg.txt"),
                                   "shot " + device.Path("msg.png"), "key left-soft"},
                                  {}, {{"ZAFORA_SCREEN", "480x640"}});
    EXPECT_EQ(large.exitCode, 2) << large.errors;
    EXPECT_THAT(device.Texts("msg.txt"), testing::Contains("Error"));
    // Back at the first size everything is there again.
    const auto again = device.Run(e2e::Login("pw"));
    EXPECT_EQ(again.exitCode, 0) << again.errors;
}

}  // namespace
