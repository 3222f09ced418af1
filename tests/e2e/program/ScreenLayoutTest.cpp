// How the screens look on every screen class: text keeps its proportion to
// titles, the icon picker shows its selection, labels wrap instead of
// hiding behind fields, and no part of a screen is left black.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ProgramRun.h"

using e2e::Device;
using e2e::DrawnText;
using e2e::FindText;
using e2e::operator+;
using Lines = std::vector<std::string>;

namespace {

int Width(const DrawnText& t) {
    return t.right - t.left;
}
int Height(const DrawnText& t) {
    return t.bottom - t.top;
}

class EveryScreen : public ::testing::TestWithParam<const char*> {};

// A folder name and a card value have the same proportion to the screen's
// title as on 240 x 320, and the card view has room for its fields.
TEST_P(EveryScreen, ListTextKeepsItsProportionToTheTitle) {
    Device device;
    const std::string screen = GetParam();
    const auto run = device.Run(
        e2e::FirstStart("pw") + Lines{"texts " + device.Path("folders.txt"), "tap-text Samples",
                                      "expect Gym locker", "key enter", "expect Lock",
                                      "texts " + device.Path("card.txt")},
        {}, {{"ZAFORA_SCREEN", screen}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto folders = e2e::DrawnTexts(device.Path("folders.txt"));
    const DrawnText title = FindText(folders, "Folders");
    const DrawnText row = FindText(folders, "Business");
    ASSERT_GT(Width(title), 0);
    ASSERT_GT(Width(row), 0);
    // On 240 x 320 "Business" is 52 pixels wide and the title "Folders" 50.
    const double ratio = static_cast<double>(Width(row)) / Width(title);
    EXPECT_NEAR(ratio, 52.0 / 50.0, 0.2) << screen;
    EXPECT_NEAR(static_cast<double>(Height(row)) / Height(title), 1.0, 0.25) << screen;
    // The card's name, then at least its first three fields are on screen.
    const auto card = device.Texts("card.txt");
    EXPECT_THAT(card, testing::IsSupersetOf({"Lock", "Location", "Code"})) << screen;
}

INSTANTIATE_TEST_SUITE_P(Classes, EveryScreen,
                         ::testing::Values("176x220", "240x320", "320x320", "480x640", "640x480",
                                           "480x800"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return "S" + std::string(info.param);
                         });

class IconPicker : public ::testing::TestWithParam<const char*> {};

TEST_P(IconPicker, MovingTheSelectionWithTheKeysIsSeen) {
    Device device;
    const auto run = device.Run(
        e2e::FirstStart("pw") + Lines{"tap-text Samples", "expect Gym locker", "key right-soft",
                                      "tap-text Change Icon", "expect Choose an Icon",
                                      "shot " + device.Path("first.png"), "key right",
                                      "shot " + device.Path("second.png")},
        {}, {{"ZAFORA_SCREEN", GetParam()}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string first = testkit::ReadFile(device.Path("first.png"));
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, testkit::ReadFile(device.Path("second.png")));
}

INSTANTIATE_TEST_SUITE_P(Classes, IconPicker, ::testing::Values("240x320", "480x640"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return "S" + std::string(info.param);
                         });

struct LabelCase {
    const char* name;
    const char* screen;
    Lines steps;        // from the language dialog to the texts
    const char* label;  // a label's text
    const char* below;  // the text drawn next below it
};

class Labels : public ::testing::TestWithParam<LabelCase> {};

// The label's text ends above what is drawn below it (the field's content).
TEST_P(Labels, WrapIntoTheRoomTheyNeed) {
    const LabelCase& c = GetParam();
    Device device;
    const Lines script = {"expect Interface language"};
    const auto run = device.Run(
        script + c.steps +
            Lines{"texts " + device.Path("texts.txt"), "shot " + device.Path("shot.png")},
        {}, {{"ZAFORA_SCREEN", c.screen}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto texts = e2e::DrawnTexts(device.Path("texts.txt"));
    const DrawnText label = FindText(texts, c.label);
    const DrawnText below = FindText(texts, c.below);
    ASSERT_FALSE(label.text.empty()) << c.label;
    ASSERT_FALSE(below.text.empty()) << c.below;
    EXPECT_LE(label.bottom, below.top) << c.label << " runs into " << c.below;
    // The label's box holds at least one whole line (a box too small for
    // its font cuts the text off).
    EXPECT_GE(Height(label), Height(below) * 9 / 10) << c.label << " is cut off";
}

// The fields hold different lengths, so each field's stars are one text.
const Lines kNewSafe = {"key left-soft", "type pw", "key down", "type pwx"};
const Lines kChangePassword =
    Lines{"key left-soft", "type pw",        "key down",       "type pw",
          "key left-soft", "expect Folders", "key right-soft", "tap-text Change Password",
          "type a",        "key down",       "type bb",        "key down",
          "type ccc"};

INSTANTIATE_TEST_SUITE_P(
    Screens, Labels,
    ::testing::Values(
        LabelCase{"NewSafe176", "176x220", kNewSafe, "Enter the password again:", "***"},
        LabelCase{"ChangePassword176", "176x220", kChangePassword,
                  "Enter the password again:", "***"},
        LabelCase{"Language320", "320x320", {}, "Interface language:", "English (United States)"},
        LabelCase{
            "Language480x640", "480x640", {}, "Interface language:", "English (United States)"},
        LabelCase{
            "Language640x480", "640x480", {}, "Interface language:", "English (United States)"},
        LabelCase{
            "Language480x800", "480x800", {}, "Interface language:", "English (United States)"}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

struct BlackCase {
    const char* name;
    const char* screen;
    Lines steps;
    int x, y;  // a pixel that must not be black
};

class NoBlack : public ::testing::TestWithParam<BlackCase> {};

TEST_P(NoBlack, EveryPartOfTheScreenIsPainted) {
    const BlackCase& c = GetParam();
    Device device;
    const auto run =
        device.Run(e2e::FirstStart("pw") + c.steps + Lines{"shot " + device.Path("shot.png")}, {},
                   {{"ZAFORA_SCREEN", c.screen}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const long pixel = device.Pixel("shot.png", c.x, c.y);
    ASSERT_NE(pixel, -1);
    EXPECT_NE(pixel, 0) << "black at " << c.x << ", " << c.y;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, NoBlack,
    ::testing::Values(
        BlackCase{"CardListHeaderAfterTurningBack",
                  "240x320",
                  {"tap-text Samples", "expect Gym locker", "rotate", "rotate"},
                  2,
                  40},
        BlackCase{"CardListHeader", "240x320", {"tap-text Samples", "expect Gym locker"}, 2, 40},
        BlackCase{"FoldersBelowTheRowsOnATallScreen", "240x1000", {}, 120, 900},
        BlackCase{"CardsBelowTheRowsOnATallScreen",
                  "240x1000",
                  {"tap-text Samples", "expect Gym locker"},
                  120,
                  900}),
    [](const ::testing::TestParamInfo<BlackCase>& info) { return info.param.name; });

}  // namespace
