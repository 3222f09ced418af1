// Folders, cards and card types are listed in the order of the device's
// locale: accented letters sort with their base letter in English and
// German, and after Z where the language has them as letters of their own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;

namespace {

// The first start in the language the device's locale suggests.
const Lines kFirstStart = {"key left-soft", "type pw", "key down", "type pw", "key left-soft"};

// Keys only, in any interface language: Menu, New folder (the second entry, after Find),
// the default name deleted, `name` typed, Done.
Lines NewFolder(const std::string& name) {
    Lines lines = {"key right-soft", "key down", "key down", "key enter"};
    for (int i = 0; i < 12; ++i)
        lines.push_back("key back");
    return lines + Lines{"type " + name, "key left-soft"};
}

// In a card list: Menu, New card (the second entry), the first card type,
// `value` as its first value, Done, Done.
Lines NewCard(const std::string& value) {
    return {"key right-soft", "key down",      "key down",      "key enter",
            "key enter",      "type " + value, "key left-soft", "key left-soft"};
}

// The texts of `texts` that are among `names`, in screen order.
Lines Among(const Lines& texts, const Lines& names) {
    Lines found;
    for (const std::string& t : texts)
        if (std::find(names.begin(), names.end(), t) != names.end())
            found.push_back(t);
    return found;
}

struct SortCase {
    const char* locale;
    Lines folders;  // the folder rows in order
    Lines cards;    // the Samples folder's rows in order
    Lines types;    // the first card types offered
};

class LocaleOrder : public ::testing::TestWithParam<SortCase> {};

TEST_P(LocaleOrder, FoldersCardsAndCardTypes) {
    const SortCase& c = GetParam();
    Device device;
    const Lines script = kFirstStart + NewFolder("Zulu") + NewFolder("Äpfel") + NewFolder("Émile") +
                         Lines{"texts " + device.Path("folders.txt")} +
                         Lines{"tap-text Samples", "expect Gym locker"} + NewCard("Ärmel") +
                         NewCard("Éclair") + Lines{"texts " + device.Path("cards.txt"),
                                                   "key right-soft",
                                                   "key down",
                                                   "key down",
                                                   "key enter",
                                                   "texts " + device.Path("types.txt")};
    const auto run = device.Run(script, {}, {{"ZAFORA_LOCALE", c.locale}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Among(device.Texts("folders.txt"), c.folders), c.folders);
    EXPECT_EQ(Among(device.Texts("cards.txt"), c.cards), c.cards);
    const Lines types = device.Texts("types.txt");
    EXPECT_EQ(Among(types, c.types), c.types);

    // A later start sorts what it loads the same way.
    // (Down to the last row: under the Attention row, six folders fill more
    // than the screen.)
    const auto again =
        device.Run({"type pw", "key enter", "key down", "key down", "key down", "key down",
                    "key down", "key down", "texts " + device.Path("restart.txt")},
                   {}, {{"ZAFORA_LOCALE", c.locale}});
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_EQ(Among(device.Texts("restart.txt"), c.folders), c.folders);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleOrder,
    ::testing::Values(SortCase{"en-US",
                               {"Äpfel", "Business", "Émile", "Personal", "Samples", "Zulu"},
                               {"Ärmel", "Éclair", "Gym locker", "Harbor Trust"},
                               {"Address", "American Express", "Bank account", "Calling card"}},
                      SortCase{
                          "de-DE",
                          {"Äpfel", "Business", "Émile", "Personal", "Samples", "Zulu"},
                          {"Ärmel", "Éclair", "Gym locker", "Harbor Trust"},
                          {"Adresse", "Allgemein", "American Express", "Ausweis", "Bankkonto"}},
                      SortCase{"sv-SE",
                               {"Business", "Émile", "Personal", "Samples", "Zulu", "Äpfel"},
                               {"Éclair", "Gym locker", "Harbor Trust", "Office computer"},
                               {"Address", "American Express", "Bank account", "Calling card"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) {
        std::string name = info.param.locale;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

}  // namespace
