// The generator screen over the card view's value editor: keys only on the
// smallest Smartphone (Menu, Generator..., then Done accepts in one press
// and stores the value), starting from the field's own rule (the password
// of the Password template: 20 characters of every class; a PIN of 4
// digits), the kind changed with Left and Right; and the strength of a
// secret while it is typed.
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

// The Office computer card's Password as stored, read in its editor (a tap
// opens it) on a screen wide enough to show it whole; "" when the run fails.
std::string StoredPassword(const Device& device) {
    const auto wide = device.Run(
        e2e::Login("pw") + Lines{"tap-text Samples", "tap-text Office computer", "expect amorgan",
                                 "tap-text Password", "texts " + device.Path("wide.txt")},
        {}, {{"ZAFORA_SCREEN", "640x480"}});
    EXPECT_EQ(wide.exitCode, 0) << wide.errors;
    return wide.exitCode == 0 ? After(device.Texts("wide.txt"), "Password") : "";
}

TEST(Generator, KeysOnlyAcceptsInOnePressAndStoresTheValue) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw"), {}, kPhone).exitCode, 0);
    const Lines open = {"key right-soft", "key down", "key down", "key enter", "expect Strength"};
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
    EXPECT_THAT(generator, Contains("Strength: 131 bits, excellent"));
    const std::string stored = StoredPassword(device);
    EXPECT_EQ(stored.size(), 20u) << stored;
    EXPECT_NE(stored.find_first_of("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"), std::string::npos)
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
                         "key right-soft", "tap-text Generator...", "key right",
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

// The symbol set typed on its row, keys only on the smallest Smartphone:
// while typed the band counts the symbols kept and names what is left out;
// a set that keeps none is not taken; Back on an emptied editor keeps the
// old set; the set taken stays through a change of kind, every value drawn
// holds only its symbols, and Done stores such a value.
TEST(Generator, SymbolSetTypedKeysOnly) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw"), {}, kPhone).exitCode, 0);
    auto look = [&](const std::string& name) {
        return Lines{"texts " + device.Path(name + ".txt")};
    };
    // The password's rule has symbols on: down to the set's row.
    const Lines symbolsOn = {"key right-soft",  "key down", "key down", "key enter",
                             "expect Strength", "key down", "key down", "key down",
                             "key down",        "key down", "key down"};
    const auto run = device.Run(
        e2e::Login("pw") + kPasswordEditor + symbolsOn + look("row") +
            Lines{"key enter", "expect Symbols used: 32", "key ctrl-a", "type a1 !!#"} +
            look("typed") + Lines{"key ctrl-a", "type abc"} + look("none") +
            Lines{"key enter", "expect No symbol left", "key left-soft", "expect No symbol left"} +
            // Back deletes "abc", then on the empty editor keeps the old set.
            Lines{"key back", "key back", "key back", "key back", "expect Symbol set: all 32"} +
            Lines{"key enter", "key ctrl-a", "type @#@x", "key enter"} + look("taken") +
            Lines{"key up", "key up", "key up", "key up", "key up", "key up", "key right",
                  "key left", "key down", "key down", "key down", "key down", "key down",
                  "key down"} +
            look("again") + Lines{"key left-soft"},
        {}, kPhone);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Texts("row.txt"), Contains("Symbol set: all 32"));
    const auto typed = device.Texts("typed.txt");
    EXPECT_THAT(typed, Contains("Symbols used: 2"));
    EXPECT_THAT(typed, Contains("Left out: a 1 space !"));
    EXPECT_THAT(device.Texts("none.txt"), Contains("No symbol left to use"));
    const auto taken = device.Texts("taken.txt");
    EXPECT_THAT(taken, Contains("Symbol set: @#"));
    EXPECT_THAT(device.Texts("again.txt"), Contains("Symbol set: @#"));
    const std::string stored = StoredPassword(device);
    EXPECT_EQ(stored.size(), 20u) << stored;
    EXPECT_EQ(stored.find_first_not_of(
                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@#"),
              std::string::npos)
        << stored;
    EXPECT_NE(stored.find_first_of("@#"), std::string::npos) << stored;
}

// With touch: a tap on the set's row opens its editor holding the set in
// use, a tap on another row takes the typed set (and changes nothing else),
// and Cancel leaves the set as it was.
TEST(Generator, SymbolSetByTouch) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    const auto run = device.Run(e2e::Login("pw") + kPasswordEditor +
                                Lines{"key right-soft",
                                      "tap-text Generator...",
                                      "tap-text Symbol set: all 32",
                                      "expect Symbols used: 32",
                                      "key back",
                                      "key back",
                                      "expect Symbols used: 30",
                                      "tap-text Digits: on",
                                      "expect Digits: on",
                                      "expect Symbol set: all but }~",
                                      "tap-text Symbol set: all but",
                                      "key ctrl-a",
                                      "type %+",
                                      "tap-text Digits: on",
                                      "expect Symbol set: %+",
                                      "tap-text Symbol set: %+",
                                      "key ctrl-a",
                                      "type ~",
                                      "key right-soft",
                                      "texts " + device.Path("cancelled.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto cancelled = device.Texts("cancelled.txt");
    EXPECT_THAT(cancelled, Contains("Symbol set: %+"));
    EXPECT_THAT(cancelled, Contains("New"));  // the generator's own soft keys are back
}

}  // namespace
