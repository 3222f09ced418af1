// Every Find and generator screen in every language on the smallest and the
// widest screen: no text runs past the screen's edge (texts too long are
// cut with "..." where they are drawn).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;

namespace {

struct Language {
    const char* name;
    int stepsRight;  // in the first start's language choice, from English
};

const Language kLanguages[] = {
    {"English", 0}, {"French", 1}, {"Russian", 2}, {"Spanish", 3}, {"German", 4}};

struct Screen {
    const char* size;
    int width, height;
};

const Screen kScreens[] = {{"176x220", 176, 220}, {"640x480", 640, 480}};

class ScreenTexts : public ::testing::TestWithParam<std::tuple<Language, Screen>> {};

TEST_P(ScreenTexts, StayInsideTheScreen) {
    const auto& [language, screen] = GetParam();
    Device device;
    Lines script = {"expect Interface"};
    for (int i = 0; i < language.stepsRight; ++i)
        script.push_back("key right");
    script = script + Lines{"key left-soft", "type pw", "key down", "type pw", "key left-soft"};
    const std::vector<std::string> shots = {"none",       "hint",       "results", "secret",
                                            "characters", "passphrase", "pin"};
    auto look = [&](const std::string& name) {
        return Lines{"texts " + device.Path(name + ".txt"), "shot " + device.Path(name + ".png")};
    };
    script = script + Lines{"type zzzq"} + look("none") +
             Lines{"key back", "key back", "key back", "key back"} + look("hint") +
             Lines{"type amorgan"} + look("results") +
             Lines{"key enter", "key down", "key down", "key enter"} + look("secret") +
             Lines{"key right-soft", "key down", "key enter"} + look("characters") +
             Lines{"key right"} + look("passphrase") + Lines{"key right"} + look("pin");
    const auto run = device.Run(script, {}, {{"ZAFORA_SCREEN", screen.size}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (const std::string& name : shots) {
        const auto texts = e2e::DrawnTexts(device.Path(name + ".txt"));
        EXPECT_GT(texts.size(), 2u) << name;
        for (const auto& t : texts) {
            EXPECT_GE(t.left, 0) << name << ": " << t.text;
            EXPECT_LE(t.right, screen.width) << name << ": " << t.text;
            EXPECT_LE(t.bottom, screen.height) << name << ": " << t.text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, ScreenTexts,
                         ::testing::Combine(::testing::ValuesIn(kLanguages),
                                            ::testing::ValuesIn(kScreens)),
                         [](const auto& info) {
                             std::string size = std::get<1>(info.param).size;
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    size.replace(size.find('x'), 1, "by");
                         });

}  // namespace
