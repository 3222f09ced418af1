// Find in the real program: from the folder list's menu or by typing on it,
// over every folder, narrowed per character, letter case and accents
// ignored, secrets never matched; a result opens its card and Back returns
// to the same text and row; keys only on a Smartphone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

namespace {

const Lines kFind = {"key right-soft", "tap-text Find", "expect Type part"};

// The result rows among the screen's texts ("Title · Folder").
std::vector<std::string> Rows(const std::vector<std::string>& texts) {
    std::vector<std::string> rows;
    for (const auto& t : texts)
        if (t.find(" \xC2\xB7 ") != std::string::npos)
            rows.push_back(t);
    return rows;
}

TEST(Find, NarrowsPerCharacterIgnoringCaseAndAccentsButNeverASecret) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    struct Case {
        const char* typed;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"a",
         {"Gym locker \xC2\xB7 Samples", "Harbor Trust \xC2\xB7 Samples", "VISA \xC2\xB7 Samples",
          "Office computer \xC2\xB7 Samples"}},
        {"HÁRB", {"Harbor Trust \xC2\xB7 Samples"}},   // a value, upper case, an accent
        {"swift", {"Harbor Trust \xC2\xB7 Samples"}},  // a field name
        {"4111", {"VISA \xC2\xB7 Samples"}},           // a number
        {"2734", {}},                                  // the PIN's value: never
        {"48213", {}},
    };
    Lines script = e2e::Login("pw") + kFind;
    int n = 0;
    for (const Case& c : cases) {
        script.push_back("key ctrl-a");
        script.push_back("type " + std::string(c.typed));
        script.push_back("texts " + device.Path("find" + std::to_string(n++) + ".txt"));
    }
    const auto run = device.Run(script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    n = 0;
    for (const Case& c : cases) {
        const auto texts = device.Texts("find" + std::to_string(n++) + ".txt");
        EXPECT_THAT(Rows(texts), testing::UnorderedElementsAreArray(c.rows)) << c.typed;
        if (c.rows.empty()) {
            EXPECT_THAT(texts, Contains("No card holds this text.")) << c.typed;
        }
    }
}

// Typing on the folder list opens Find with that character; Enter opens the
// selected result, Back comes back with the text and the row kept; Back
// deletes the text, then ends Find.
TEST(Find, TypingStartsItAndBackReturnsToTheSameResults) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    const auto run = device.Run(
        e2e::Login("pw") +
        Lines{"type r", "expect Harbor Trust \xC2\xB7 Samples", "texts " + device.Path("typed.txt"),
              "key down", "key enter", "expect Account", "key back",
              "texts " + device.Path("back.txt"), "key enter", "expect 40221958736", "key back",
              "key back", "expect Type part", "key back", "expect Folders", "expect Samples"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Texts("typed.txt"), Contains("r"));
    EXPECT_THAT(Rows(device.Texts("typed.txt")),
                testing::ElementsAre("Gym locker \xC2\xB7 Samples", "Harbor Trust \xC2\xB7 Samples",
                                     "Office computer \xC2\xB7 Samples", "VISA \xC2\xB7 Samples"));
    EXPECT_THAT(device.Texts("back.txt"), Contains("r"));
}

// Without a keyboard typing on the folders does nothing; on a Smartphone
// Find is in the menu and the keypad's letters type.
TEST(Find, KeysOnlyOnASmartphone) {
    Device device;
    const std::map<std::string, std::string> phone = {
        {"ZAFORA_EDITION", "smartphone"}, {"ZAFORA_KEYBOARD", "0"}, {"ZAFORA_SCREEN", "176x220"}};
    ASSERT_EQ(device.Run(e2e::FirstStart("pw"), {}, phone).exitCode, 0);
    const auto run = device.Run(
        e2e::Login("pw") + Lines{"key right-soft", "key down", "key enter", "expect Type part",
                                 "type gym", "texts " + device.Path("phone.txt"), "key enter",
                                 "expect Location", "key back", "expect Gym locker"},
        {}, phone);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(Rows(device.Texts("phone.txt")),
                testing::ElementsAre("Gym locker \xC2\xB7 Samples"));
}

}  // namespace
