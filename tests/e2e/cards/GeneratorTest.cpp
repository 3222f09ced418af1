// The generator in the card view's value editor: keys only on the smallest
// Smartphone (Menu, Generate, then Done accepts in one press and stores the
// value), a PIN first in number fields, the kind changed with Left and
// Right; and the strength of a secret while it is typed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;
using testing::Contains;
using testing::Not;

namespace {

const std::map<std::string, std::string> kPhone = {
    {"ZAFORA_EDITION", "smartphone"}, {"ZAFORA_KEYBOARD", "0"}, {"ZAFORA_SCREEN", "176x220"}};

// The Office computer card open, its Password value (the third row) in the
// editor. Keys only.
const Lines kPasswordEditor = {"key down",  "key down", "key enter", "expect Gym locker",
                               "key down",  "key down", "key enter", "expect amorgan",
                               "key enter", "key down", "key down"};

// The text drawn right below `name` among the screen's texts.
std::string After(const std::vector<std::string>& texts, const std::string& name) {
    const auto at = std::find(texts.begin(), texts.end(), name);
    return at == texts.end() || at + 1 == texts.end() ? "" : *(at + 1);
}

TEST(Generator, KeysOnlyAcceptsInOnePressAndStoresTheValue) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw"), {}, kPhone).exitCode, 0);
    const Lines open = {"key right-soft", "key down", "key enter", "expect Strength"};
    const auto run = device.Run(
        e2e::Login("pw") + kPasswordEditor + Lines{"texts " + device.Path("editing.txt")} + open +
            Lines{"texts " + device.Path("generator.txt"), "key left-soft",
                  "texts " + device.Path("stored.txt")} +
            // A number field starts with a PIN: the Gym locker's Code.
            Lines{"key back", "expect Gym locker", "key up", "key up", "key enter",
                  "expect Location", "key down", "key down", "key enter"} +
            open + Lines{"texts " + device.Path("pin.txt")},
        {}, kPhone);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // While the password is edited its strength replaces the title.
    EXPECT_THAT(device.Texts("editing.txt"), Contains("PINs are not judged"));
    const auto generator = device.Texts("generator.txt");
    EXPECT_THAT(generator, Contains("Kind: Characters"));
    EXPECT_THAT(generator, Contains("Strength: 119 bits, excellent"));
    // The stored value, read on a screen wide enough to show it whole.
    const auto wide =
        device.Run(e2e::Login("pw") + Lines{"tap-text Samples", "tap-text Office computer",
                                            "expect amorgan", "texts " + device.Path("wide.txt")},
                   {}, {{"ZAFORA_SCREEN", "640x480"}});
    ASSERT_EQ(wide.exitCode, 0) << wide.errors;
    const std::string stored = After(device.Texts("wide.txt"), "Password");
    EXPECT_EQ(stored.size(), 20u) << stored;
    EXPECT_EQ(
        stored.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
        std::string::npos)
        << stored;
    const auto pin = device.Texts("pin.txt");
    EXPECT_THAT(pin, Contains("Kind: PIN"));
    EXPECT_THAT(pin, Contains("Strength: 13 bits, poor"));
}

TEST(Generator, KindsAndStrengthOfATypedSecret) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    const auto run =
        device.Run(e2e::Login("pw") + kPasswordEditor +
                   Lines{"key ctrl-a", "type Office computer", "texts " + device.Path("name.txt"),
                         "key ctrl-a", "type q7#Vf!2xLp@9Zs", "texts " + device.Path("random.txt"),
                         "key right-soft", "tap-text Generate", "key right",
                         "texts " + device.Path("passphrase.txt"), "key right",
                         "texts " + device.Path("pin.txt"), "key right-soft",
                         "texts " + device.Path("cancelled.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The card's own name as its password is poor; a random one is not.
    EXPECT_THAT(device.Texts("name.txt"), Contains(testing::HasSubstr("poor")));
    EXPECT_THAT(device.Texts("random.txt"), Not(Contains(testing::HasSubstr("poor"))));
    EXPECT_THAT(device.Texts("passphrase.txt"), Contains("Kind: Passphrase"));
    EXPECT_THAT(device.Texts("passphrase.txt"), Contains("Strength: 78 bits, good"));
    EXPECT_THAT(device.Texts("pin.txt"), Contains("Kind: PIN"));
}

}  // namespace
