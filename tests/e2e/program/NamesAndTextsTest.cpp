// What the screens show of names and texts: folder names lose surrounding
// blanks, Chinese, Japanese and emoji names are drawn with fallback fonts
// and cut only between characters, and the About box speaks the language.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;

namespace {

// Menu, New folder, the default name deleted, `name` typed, Done.
Lines NewFolder(const std::string& name) {
    Lines lines = {"key right-soft", "tap-text New folder"};
    for (int i = 0; i < 12; ++i)
        lines.push_back("key back");
    return lines + Lines{"type " + name, "key left-soft"};
}

struct NameCase {
    const char* name;
    const char* typed;
    const char* shown;  // the new row, or empty when the name is refused
    const char* error;  // the refusal's text
};

class FolderNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FolderNames, AreTrimmedAndBlankOnesRefused) {
    const NameCase& c = GetParam();
    Device device;
    Lines script = e2e::FirstStart("pw") + NewFolder(c.typed);
    if (*c.error)
        script = script + Lines{std::string("expect ") + c.error, "key left-soft", "key right-soft",
                                "texts " + device.Path("rows.txt")};
    else
        script =
            script + Lines{std::string("expect ") + c.shown, "texts " + device.Path("rows.txt")};
    const auto run = device.Run(script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto rows = device.Texts("rows.txt");
    if (*c.error) {
        EXPECT_THAT(rows, testing::ElementsAre("Zafora", "Folders", "Attention (1)", "Business",
                                               "Personal", "Samples", "Open", "Menu"));
        return;
    }
    EXPECT_THAT(rows, testing::Contains(c.shown));
    // The safe holds the trimmed name.
    const auto again = device.Run(e2e::Login("pw") + Lines{"texts " + device.Path("restart.txt")});
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_EQ(device.Texts("restart.txt"), rows);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, FolderNames,
    ::testing::Values(NameCase{"OnlySpaces", "    ", "", "cannot be empty"},
                      NameCase{"PaddedName", "   Travel  ", "Travel", ""},
                      NameCase{"PaddedDuplicate", "  business ", "", "already exists"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// Two names of the same length in a script: drawn as empty boxes they give
// the same picture, drawn from a font that has them they differ.
struct ScriptCase {
    const char* name;
    const char* first;
    const char* second;
};

class FallbackFonts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(FallbackFonts, DrawTheCharactersTheSystemFaceLacks) {
    const ScriptCase& c = GetParam();
    Device device;
    std::vector<std::string> shots;
    for (const char* name : {c.first, c.second}) {
        const std::string shot = std::string("shot") + std::to_string(shots.size()) + ".png";
        Device one;
        const auto run = one.Run(e2e::FirstStart("pw") + NewFolder(name) +
                                 Lines{std::string("expect ") + name, "key up", "key up", "key up",
                                       "shot " + one.Path(shot)});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        shots.push_back(testkit::ReadFile(one.Path(shot)));
        ASSERT_FALSE(shots.back().empty());
    }
    EXPECT_NE(shots[0], shots[1]);
}

INSTANTIATE_TEST_SUITE_P(Scripts, FallbackFonts,
                         ::testing::Values(ScriptCase{"Chinese", "中文", "银行"},
                                           ScriptCase{"Japanese", "ひらがな", "カタカナ"},
                                           ScriptCase{"Emoji", "\xF0\x9F\x94\x91", "\xE2\x9C\x88"}),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) {
                             return info.param.name;
                         });

TEST(TextFitting, ALongEmojiNameIsCutBetweenCharacters) {
    Device device;
    std::string keys;
    for (int i = 0; i < 20; ++i)
        keys += "\xF0\x9F\x94\x91";  // U+1F511, a surrogate pair
    const auto run =
        device.Run(e2e::FirstStart("pw") + NewFolder(keys) +
                       Lines{"expect \xF0\x9F\x94\x91", "tap-text \xF0\x9F\x94\x91",
                             "expect This folder is empty", "texts " + device.Path("title.txt")},
                   {}, {{"ZAFORA_SCREEN", "176x220"}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The card list's title: whole keys, then the dots.
    std::string title;
    for (const std::string& t : device.Texts("title.txt"))
        if (t.rfind("\xF0\x9F\x94\x91", 0) == 0)
            title = t;
    ASSERT_FALSE(title.empty());
    ASSERT_GE(title.size(), 3u);
    ASSERT_EQ(title.substr(title.size() - 3), "...");
    const std::string keysShown = title.substr(0, title.size() - 3);
    EXPECT_EQ(keysShown.size() % 4, 0u) << title;
    EXPECT_EQ(keys.substr(0, keysShown.size()), keysShown);
    EXPECT_LT(keysShown.size(), keys.size());
}

struct AboutCase {
    const char* language;
    int steps;          // Right presses in the first start's language dialog
    const char* about;  // the About entry of the menu
    const char* text;   // a part of the About text
};

class AboutBox : public ::testing::TestWithParam<AboutCase> {};

TEST_P(AboutBox, SpeaksTheInterfaceLanguage) {
    const AboutCase& c = GetParam();
    Device device;
    Lines script = {"expect Interface language"};
    for (int i = 0; i < c.steps; ++i)
        script.push_back("key right");
    script = script + Lines{"key left-soft",
                            "type pw",
                            "key down",
                            "type pw",
                            "key left-soft",
                            "wait 1",
                            "key right-soft",
                            std::string("tap-text ") + c.about,
                            std::string("expect ") + c.text,
                            "expect Zafora 0."};
    const auto run = device.Run(script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, AboutBox,
    ::testing::Values(AboutCase{"English", 0, "About", "A personal safe"},
                      AboutCase{"French", 1, "À propos", "coffre-fort personnel"},
                      AboutCase{"Russian", 2, "О программе", "Личный сейф"},
                      AboutCase{"Spanish", 3, "Acerca de", "caja fuerte personal"},
                      AboutCase{"German", 4, "Info", "persönlicher Tresor"}),
    [](const ::testing::TestParamInfo<AboutCase>& info) { return info.param.language; });

}  // namespace
