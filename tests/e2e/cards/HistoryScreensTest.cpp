// History and Recently deleted in the real program: a card's earlier
// versions listed as changes, opened and restored; deleted cards and
// folders restored or emptied; nothing of them held while locked; every
// text fitting its control on the smallest screen, in every language.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramRun.h"

using e2e::Device;
using e2e::Hex;
using e2e::operator+;
using Lines = std::vector<std::string>;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

namespace {

Lines Menu(const std::string& entry) {
    return {"key right-soft", "tap-text " + entry};
}

const Lines kOpenSamples = {"tap-text Samples", "expect Gym locker"};

// Two sessions on "Gym locker": its first value gets a "9", the card is
// left, then its code (a secret) becomes 1357. Each is a version.
const Lines kTwoEdits =
    kOpenSamples + Lines{"key enter",   "expect Code",        "key enter",     "type 9",
                         "key enter",   "expect Gym locker9", "key left-soft", "key enter",
                         "expect Code", "key down",           "key enter",     "key ctrl-a",
                         "type 1357",   "key enter",          "key left-soft", "key enter",
                         "expect Code"};

TEST(HistoryScreens, VersionsAreListedOpenedAndRestored) {
    Device device;
    const Lines script =
        e2e::FirstStart("pw") + kTwoEdits + Menu("History") +
        Lines{"expect changed", "texts " + device.Path("history.txt"),
              // The older version: the card before the "9".
              "key down", "key enter", "expect Before", "texts " + device.Path("version.txt"),
              // Locked there: no value of the card, earlier or current, is held.
              "wait 61", "expect Enter the password", "memory-lacks-text " + Hex("Gym locker"),
              "memory-lacks-text " + Hex("2468"), "memory-lacks-text " + Hex("1357"), "type pw",
              "key enter", "expect Before", "key left-soft", "expect Code",
              "texts " + device.Path("restored.txt")};
    const auto run = device.Run(script, {}, {{"ZAFORA_START_TIME", "2026-12-03T09:30:00"}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto history = device.Texts("history.txt");
    EXPECT_THAT(history, Contains("Code changed"));
    // The first session also dropped the empty field the card list cleans up.
    EXPECT_THAT(history, Contains(HasSubstr("Lock changed \xC2\xB7 Loc")));
    EXPECT_THAT(history, Contains(HasSubstr("12/3/2026")));
    const auto version = device.Texts("version.txt");
    EXPECT_THAT(version, Contains("Gym locker"));
    EXPECT_THAT(version, Not(Contains(HasSubstr("2468")))) << "a secret stays masked";
    EXPECT_THAT(version, Contains("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"
                                  "\xE2\x80\xA2"));
    const auto restored = device.Texts("restored.txt");
    EXPECT_THAT(restored, Contains("Gym locker"));
    EXPECT_THAT(restored, Not(Contains("Gym locker9")));

    // Nothing was lost: the state the restore replaced is the newest version.
    const auto again = device.Run(
        e2e::Login("pw") + kOpenSamples + Lines{"key enter", "expect Code"} + Menu("History") +
        Lines{"expect changed", "texts " + device.Path("after.txt"), "key enter", "key left-soft",
              "expect Code", "texts " + device.Path("back.txt")});
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_EQ(device.Texts("after.txt").size(), history.size() + 2) << "one version more";
    EXPECT_THAT(device.Texts("back.txt"), Contains("Gym locker9"));
}

TEST(HistoryScreens, RecentlyDeletedRestoresAndEmpties) {
    Device device;
    const Lines script =
        e2e::FirstStart("pw") + kOpenSamples +
        // Delete "Gym locker", then the folder "Personal".
        Menu("Delete") +
        Lines{"expect Delete the card", "key left-soft", "key left-soft", "expect Folders",
              "key up"} +
        Menu("Delete") + Lines{"expect Delete the folder", "key left-soft"} +
        Menu("Recently Deleted") +
        Lines{"expect Gym locker", "texts " + device.Path("deleted.txt"),
              // The folder (deleted last, first row) comes back.
              "key left-soft", "expect Gym locker", "texts " + device.Path("one-left.txt")} +
        Menu("Empty") +
        Lines{"expect cannot be undone",
              "key left-soft",
              "expect Nothing deleted",
              "key right-soft",
              "tap-text Back",
              "expect Folders",
              "texts " + device.Path("folders.txt")};
    const auto run = device.Run(script, {}, {{"ZAFORA_START_TIME", "2026-12-03T09:30:00"}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto deleted = device.Texts("deleted.txt");
    EXPECT_THAT(deleted, Contains("Personal"));
    EXPECT_THAT(deleted, Contains("Samples \xC2\xB7 12/3/2026"));
    EXPECT_THAT(device.Texts("one-left.txt"), Not(Contains("Personal")));
    EXPECT_THAT(device.Texts("folders.txt"), Contains("Personal"));

    // After a restart: the folder is back, the card gone for good.
    const auto again =
        device.Run(e2e::Login("pw") +
                   Lines{"tap-text Samples", "expect Harbor Trust",
                         "texts " + device.Path("samples.txt"), "key left-soft"} +
                   Menu("Recently Deleted") +
                   Lines{"expect Nothing deleted", "texts " + device.Path("empty.txt")});
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_THAT(device.Texts("samples.txt"), Not(Contains("Gym locker")));
}

// Thirty days on, the unlock empties what was deleted.
TEST(HistoryScreens, TheUnlockEmptiesWhatIsThirtyDaysOld) {
    Device device;
    ASSERT_EQ(device
                  .Run(e2e::FirstStart("pw") + kOpenSamples + Menu("Delete") +
                           Lines{"expect Delete the card", "key left-soft"},
                       {}, {{"ZAFORA_START_TIME", "2026-11-01T09:00:00"}})
                  .exitCode,
              0);
    for (const auto& [date, listed] :
         {std::pair{"2026-11-30T09:00:00", true}, std::pair{"2026-12-02T09:00:00", false}}) {
        const auto run =
            device.Run(e2e::Login("pw") + Menu("Recently Deleted") +
                           Lines{"expect Recently Deleted", "texts " + device.Path("list.txt")},
                       {}, {{"ZAFORA_START_TIME", date}});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(listed, testing::Value(device.Texts("list.txt"), Contains("Gym locker"))) << date;
    }
}

using e2e::DeviceClass;
using e2e::Language;

class HistoryTexts : public ::testing::TestWithParam<std::tuple<Language, DeviceClass>> {};

// Keys only, as the smallest phones have them: Find opens "Office
// computer", whose first value is edited in one visit; the next visit
// opens its history and the version, then a folder is deleted and Recently
// deleted shown, with its Empty question.
TEST_P(HistoryTexts, FitTheirControls) {
    const auto& [language, device] = GetParam();
    Device phone;
    Lines script = {"expect Interface"};
    for (int i = 0; i < language.stepsRight; ++i)
        script.push_back("key right");
    std::vector<std::string> shots;
    auto look = [&](const std::string& name) {
        shots.push_back(name);
        return Lines{"texts " + phone.Path(name + ".txt")};
    };
    auto menu = [](int entry) {
        Lines keys{"key right-soft"};
        for (int i = 0; i <= entry; ++i)
            keys.push_back("key down");
        keys.push_back("key enter");
        return keys;
    };
    script = script + Lines{"key left-soft", "type pw", "key down", "type pw", "key left-soft"} +
             menu(0) + Lines{"type amorgan", "key enter",     "key enter", "type 9",
                             "key enter",    "key left-soft", "key enter"} +
             menu(5) + look("history") + Lines{"key enter"} + look("version") +
             // Back to the version list, the card, Find (its 7 letters
             // deleted, then left) and the folders.
             Lines{"key right-soft", "key right-soft", "key left-soft"} + Lines(8, "key back") +
             menu(3) + Lines{"key left-soft"} + menu(4) + look("deleted") + menu(1) +
             look("question") + Lines{"key left-soft"} + look("emptied");
    const auto run = phone.Run(script, {}, device.env);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (const std::string& name : shots) {
        const auto texts = e2e::DrawnTexts(phone.Path(name + ".txt"));
        EXPECT_GT(texts.size(), 2u) << name;
        EXPECT_THAT(e2e::TextFaults(texts, device.width, device.height), testing::IsEmpty())
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(All, HistoryTexts,
                         ::testing::Combine(::testing::ValuesIn(e2e::kLanguages),
                                            ::testing::ValuesIn(e2e::kDeviceClasses)),
                         [](const auto& info) {
                             std::string size = std::get<1>(info.param).name;
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    size.replace(size.find('x'), 1, "by");
                         });

}  // namespace
