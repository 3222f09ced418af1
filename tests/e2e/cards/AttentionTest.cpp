// The Attention row and list in the real program: the samples' poor
// password shows it after the unlock, keys only and by touch; a card opened
// from it and fixed leaves it; "Don't warn for this card" silences a
// password kept beside its one-time code seed for good; every language's
// reasons fit the smallest screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;
using testing::Contains;
using testing::Not;

namespace {

const std::map<std::string, std::string> kKeysOnly = {
    {"ZAFORA_EDITION", "smartphone"}, {"ZAFORA_KEYBOARD", "0"}, {"ZAFORA_SCREEN", "176x220"}};

// zafora-cli on the device's safe, the password on its standard input.
int Cli(const Device& device, const std::string& arguments) {
    return e2e::RunCli(ZAFORA_CLI, device.Folder() + "/device", arguments,
                       device.Path("cli-errors.txt"));
}

}  // namespace

TEST(Attention, KeysOnlyTheRowOpensTheListAndACardFromIt) {
    Device device;
    const auto run = device.Run(
        e2e::FirstStart("pw") +
            Lines{"texts " + device.Path("folders.txt"),
                  // The first folder is selected; the row is one step up.
                  "key up", "key enter", "expect Poor password (Password)",
                  "texts " + device.Path("list.txt"), "key enter", "expect amorgan", "key back",
                  "expect Poor password (Password)", "key back", "expect Business",
                  // Back on the Attention row: three steps down to Samples.
                  "key down", "key down", "key down", "key enter", "expect Gym locker"},
        {}, kKeysOnly);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Texts("folders.txt"), Contains("Attention (1)"));
    const auto list = device.Texts("list.txt");
    EXPECT_THAT(list, Contains("Attention"));
    EXPECT_THAT(list, Contains("Office computer"));
    // PINs of 5 digits that are no pattern and a code of 2468: not trivial.
    EXPECT_THAT(list, Not(Contains(testing::HasSubstr("PIN"))));
}

TEST(Attention, ACardFixedFromTheListLeavesIt) {
    Device device;
    const auto run =
        device.Run(e2e::FirstStart("pw") +
                   Lines{"key up", "key enter", "key enter", "expect amorgan",
                         // The poor password replaced by a strong one.
                         "key down", "key down", "key enter", "key ctrl-a",
                         "type vT7#qLp9$wZ2!mKxR4", "key enter", "key back",
                         "expect Nothing needs attention.", "texts " + device.Path("empty.txt"),
                         "key back", "expect Business", "texts " + device.Path("after.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Texts("empty.txt"), Not(Contains("Office computer")));
    EXPECT_THAT(device.Texts("after.txt"), Not(Contains("Attention (1)")));
}

class DontWarn : public ::testing::TestWithParam<bool> {};

// By touch (tap and hold on the row) and keys only (Menu): the warning goes,
// the poor password stays, and a later start does not warn again.
TEST_P(DontWarn, SilencesBothFactorsForGood) {
    const bool keysOnly = GetParam();
    const std::map<std::string, std::string> env =
        keysOnly ? kKeysOnly : std::map<std::string, std::string>{};
    const std::string both = "Password and one-time code in one card";
    // What of it stays whole when the smallest screen wraps the row.
    const auto bothShown = Contains(testing::HasSubstr("code in one card"));
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw"), {}, env).exitCode, 0);
    ASSERT_EQ(Cli(device, "edit Samples 'Office computer' --add-field otp:Code=JBSWY3DPEHPK3PXP"),
              0)
        << testkit::ReadFile(device.Path("cli-errors.txt"));
    // The second row; Down brings it whole into view on the smallest screen.
    const Lines open = {"key up", "key enter", "expect Poor password (Password)", "key down",
                        "expect code in one card"};
    const auto look =
        device.Run(e2e::Login("pw") + open + Lines{"texts " + device.Path("both.txt")}, {}, env);
    ASSERT_EQ(look.exitCode, 0) << look.errors;
    EXPECT_THAT(device.Texts("both.txt"), Contains("Poor password (Password)"));
    EXPECT_THAT(device.Texts("both.txt"), bothShown);
    const e2e::DrawnText row = e2e::FindText(e2e::DrawnTexts(device.Path("both.txt")), both);
    const Lines silence = keysOnly ? Lines{"key right-soft", "expect Don't warn for this card",
                                           "key down", "key down", "key enter"}
                                   : Lines{"hold " + std::to_string((row.left + row.right) / 2) +
                                               " " + std::to_string((row.top + row.bottom) / 2),
                                           "tap-text Don't warn for this card"};
    const auto run = device.Run(
        e2e::Login("pw") + open + silence +
            Lines{"expect Poor password (Password)", "texts " + device.Path("silenced.txt")},
        {}, env);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Texts("silenced.txt"), Not(bothShown));
    const auto again = device.Run(
        e2e::Login("pw") + Lines{"key up", "key enter", "expect Poor password (Password)",
                                 "texts " + device.Path("again.txt")},
        {}, env);
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_THAT(device.Texts("again.txt"), Not(bothShown));
}

INSTANTIATE_TEST_SUITE_P(Attention, DontWarn, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "KeysOnly" : "Touch"; });

// In every language the row and the reasons stay on the smallest screen.
TEST(Attention, EveryLanguageFitsTheSmallestScreen) {
    const struct {
        int stepsRight;  // in the first start's language choice, from English
        const char* reason;
    } languages[] = {{0, "Poor password"},
                     {1, "Mot de passe tr\xC3\xA8s faible"},
                     {2, "\xD0\x9F\xD0\xBB\xD0\xBE\xD1\x85\xD0\xBE\xD0\xB9"},
                     {3, "Contrase\xC3\xB1\x61 mala"},
                     {4, "Schlechtes Passwort"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.reason);
        Device device;
        Lines script = {"expect Interface"};
        for (int i = 0; i < language.stepsRight; ++i)
            script.push_back("key right");
        script = script +
                 Lines{"key left-soft", "type pw", "key down",  "type pw",
                       "key left-soft", "key up",  "key enter", "texts " + device.Path("list.txt")};
        const auto run = device.Run(script, {}, kKeysOnly);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const auto texts = e2e::DrawnTexts(device.Path("list.txt"));
        bool reasonShown = false;
        for (const auto& t : texts) {
            reasonShown = reasonShown || t.text.find(language.reason) != std::string::npos;
            EXPECT_LE(t.extent.right, 176) << t.text;
            EXPECT_LE(t.extent.bottom, 220) << t.text;
            // The reason is the program's own text: never cut.
            if (t.text.find(language.reason) != std::string::npos)
                EXPECT_LE(t.extent.right, t.box.right) << t.text;
        }
        EXPECT_TRUE(reasonShown);
    }
}
