// Every Find and generator screen in every language on every device class:
// each text fits the box its control gave it (a label, a soft key, a list
// row, the band), stays on the screen, overlaps no other text, and none of
// the program's own texts is cut with "...".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramRun.h"

using e2e::Device;
using e2e::DrawnText;
using e2e::operator+;
using Lines = std::vector<std::string>;

namespace {

using e2e::DeviceClass;
using e2e::Language;

class ScreenTexts : public ::testing::TestWithParam<std::tuple<Language, DeviceClass>> {};

TEST_P(ScreenTexts, FitTheirControls) {
    const auto& [language, device] = GetParam();
    Device phone;
    Lines script = {"expect Interface"};
    for (int i = 0; i < language.stepsRight; ++i)
        script.push_back("key right");
    script = script + Lines{"key left-soft", "type pw", "key down", "type pw", "key left-soft"};
    std::vector<std::string> shots;
    auto look = [&](const std::string& name) {
        shots.push_back(name);
        return Lines{"texts " + phone.Path(name + ".txt")};
    };
    // Find: from the menu with keys only, else by typing on the folders.
    const Lines find = device.keysOnly ? Lines{"key right-soft", "key down", "key enter"} : Lines{};
    script =
        script + find + Lines{"type zzzq"} + look("none") +
        Lines{"key back", "key back", "key back", "key back"} + look("hint") +
        Lines{"type amorgan"} + look("results") +
        Lines{"key enter", "key down", "key down", "key enter"} + look("secret") +
        Lines{"key right-soft", "key down", "key enter"} + look("characters") +
        // Symbols on, their set typed: what it keeps and leaves out,
        // then a set that keeps nothing, then the set taken.
        Lines{"key down", "key down", "key down", "key down", "key down", "key right", "key down"} +
        look("symbols") + Lines{"key enter", "key ctrl-a", "type a1 !!#"} + look("typed") +
        Lines{"key ctrl-a", "type abc"} + look("refused") +
        Lines{"key ctrl-a", "type @#", "key enter"} + look("taken") +
        Lines{"key up", "key up", "key up", "key up", "key up", "key up", "key right"} +
        look("passphrase") + Lines{"key right"} + look("pin");
    const auto run = phone.Run(script, {}, device.env);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (const std::string& name : shots) {
        const auto texts = e2e::DrawnTexts(phone.Path(name + ".txt"));
        EXPECT_GT(texts.size(), 2u) << name;
        EXPECT_THAT(e2e::TextFaults(texts, device.width, device.height), testing::IsEmpty())
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(All, ScreenTexts,
                         ::testing::Combine(::testing::ValuesIn(e2e::kLanguages),
                                            ::testing::ValuesIn(e2e::kDeviceClasses)),
                         [](const auto& info) {
                             std::string size = std::get<1>(info.param).name;
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    size.replace(size.find('x'), 1, "by");
                         });

// The check itself: a text cut by its box, one past the screen's edge, two
// texts over each other and a label cut with "..." are each found; a name
// of the safe or a drawn passphrase cut to its place is not a fault.
TEST(ScreenTextsCheck, FindsEachKindOfFault) {
    auto text = [](DrawnText::Box shown, DrawnText::Box extent, DrawnText::Box box, const char* s) {
        DrawnText t;
        t.left = shown.left, t.top = shown.top, t.right = shown.right, t.bottom = shown.bottom;
        t.extent = extent;
        t.box = box;
        t.text = s;
        return t;
    };
    // A text drawn whole inside its box.
    auto shown = [&](const char* s) {
        return text({5, 5, 60, 20}, {5, 5, 60, 20}, {0, 0, 100, 25}, s);
    };
    struct Case {
        const char* what;
        std::vector<DrawnText> texts;
        size_t faults;
    };
    const Case cases[] = {
        {"fits", {shown("Kind: PIN")}, 0},
        {"cut by its box",
         {text({5, 5, 100, 20}, {5, 5, 130, 20}, {0, 0, 100, 25}, "Separator: space")},
         1},
        {"past the screen", {text({150, 5, 176, 20}, {150, 5, 190, 20}, {0, 0, 200, 25}, "On")}, 1},
        {"over each other",
         {shown("Words: 6"), text({40, 10, 90, 25}, {40, 10, 90, 25}, {0, 0, 100, 25}, "Capitals")},
         1},
        {"a label cut with dots", {shown("Leave out 0 O...")}, 1},
        {"a one-word label cut", {shown("Capit...")}, 1},
        {"a name of the safe cut to its row", {shown("Office computer \xC2\xB7 S...")}, 0},
        {"a long passphrase cut to its place", {shown("voter-rumble-pl...")}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e2e::TextFaults(c.texts, 176, 220).size(), c.faults) << c.what;
}

}  // namespace
