// A locked program holds no text of the safe: on every screen, at the idle
// lock and on going to another program, no sample card value is left in the
// program's writable memory while the password screen waits. The right
// password brings the user back to the same row, card and editor, with the
// text that was being typed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ProgramRun.h"

using e2e::Device;
using e2e::Hex;
using e2e::operator+;
using Lines = std::vector<std::string>;

namespace {

// Every value of the sample cards a new safe is filled with, but "VISA":
// that is also the name and value of a built-in card type, which the
// program keeps while locked.
const char* const kSampleValues[] = {
    "Alex",         "Morgan",          "411111111111", "09/30/29", "27341",   "5550143",
    "Harbor Trust", "40221958736",     "Checking",     "48213",    "5550142", "Gym locker",
    "2468",         "Office computer", "amorgan",      "73915",
};

Lines Scan(const char* command) {
    Lines lines;
    for (const char* value : kSampleValues)
        lines.push_back(std::string(command) + " " + Hex(value));
    return lines;
}

const Lines kCardList = {"tap-text Samples", "expect Gym locker"};
const Lines kCardView = kCardList + Lines{"key enter", "expect Location"};

struct LockedCase {
    const char* name;
    Lines reach;        // from the folder list to the screen
    std::string typed;  // typed there before the lock (kept sealed while locked)
    Lines afterwards;   // after the unlock: where the user is, what was typed
    const char* shown;  // on the screen at the end
};

struct LockWay {
    const char* name;
    Lines lock;
    bool rotate;
};

void PrintTo(const LockedCase& c, std::ostream* out) {
    *out << c.name;
}
void PrintTo(const LockWay& w, std::ostream* out) {
    *out << w.name;
}

class LockedProgram : public ::testing::TestWithParam<std::tuple<LockedCase, LockWay>> {};

TEST_P(LockedProgram, HoldsNoCardValueAndUnlocksToTheSamePlace) {
    const auto& [c, way] = GetParam();
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    Lines script = e2e::Login("pw") + c.reach;
    Lines lacks = Scan("memory-lacks-text");
    if (!c.typed.empty()) {
        script.push_back("type " + c.typed);
        script.push_back("memory-holds-text " + Hex(c.typed));
        lacks.push_back("memory-lacks-text " + Hex(c.typed));
    }
    // The scan finds a value that is on the screen.
    script = script + Lines{"memory-holds-text " + Hex("Gym locker")} + way.lock +
             Lines{"expect Enter the password"} + lacks;
    if (way.rotate)
        script = script + Lines{"rotate"} + lacks;
    script = script + Lines{"type pw", "key enter"} + c.afterwards +
             Lines{"texts " + device.Path("after.txt")};
    const auto run = device.Run(script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Texts("after.txt"), testing::Contains(testing::HasSubstr(c.shown)));
}

const LockedCase kCases[] = {
    // The third folder (Samples) stays selected: Enter opens it.
    {"FolderList", {"key down", "key down"}, "", {"key enter"}, "Harbor Trust"},
    // The second card (Harbor Trust) stays selected.
    {"CardList", kCardList + Lines{"key down"}, "", {"key enter", "expect Account"}, "40221958736"},
    // The third row (Code) stays selected; the PIN is masked until shown.
    {"CardView",
     kCardView + Lines{"key down", "key down"},
     "",
     {"key enter", "type 7", "key enter", "key *"},
     "24687"},
    // A value half typed onto the stored one.
    {"FieldEditor",
     kCardView + Lines{"key enter"},
     "Qz7k",
     {"type Y", "key enter"},
     "Gym lockerQz7kY"},
    {"FieldName",
     kCardView + Lines{"key right-soft", "tap-text Rename Field"},
     "Qz7k",
     {"type Y", "key enter"},
     "LockQz7kY"},
    {"NoteEditor",
     kCardView +
         Lines{"key down", "key down", "key down", "key down", "key enter", "expect Edit Note"},
     "Qz7k",
     {"type Z", "key left-soft"},
     "Qz7kZ"},
    // A question that names the card comes back whole.
    {"DeleteQuestion",
     kCardList + Lines{"key right-soft", "tap-text Delete", "expect Delete the card"},
     "",
     {},
     "Delete the card \"Gym locker\"?"},
    // The card not stored yet, with its half-typed first value.
    {"NewCard",
     kCardList +
         Lines{"key right-soft", "tap-text New card", "expect Choose a card type", "key enter"},
     "Qz7k",
     {"type Z", "key left-soft", "key left-soft"},
     "Qz7kZ"},
    // Find: the typed text sealed, the results and the folded copy wiped;
    // afterwards the same result is selected and opens (the script names no
    // card value: its own lines are in memory too).
    {"Find",
     {"key right-soft", "tap-text Find", "expect Type part"},
     "Trus",
     {"key enter", "expect Account"},
     "40221958736"},
    // The folders to move a card into come back by name.
    {"MoveScreen", kCardList + Lines{"key right-soft", "tap-text Move"}, "", {}, "Personal"},
    // The date being picked (the credit card's expiry) comes back.
    {"DateEditor",
     kCardList + Lines{"key down", "key down", "key down", "key enter", "expect Bank", "key down",
                       "key down", "key down", "key down", "key down", "key enter"},
     "",
     {"key enter"},
     "9/30/2029"},
};

// After a value was saved: the save must leave no other card's text behind.
const LockedCase kAfterASave = {
    "AfterASave", kCardView + Lines{"key enter", "type 9", "key enter"}, "", {}, "Gym locker9"};

const LockWay kWays[] = {
    {"Idle", {"wait 61"}, false},
    {"Away", {"away", "return"}, false},
    {"IdleTurned", {"wait 61"}, true},
};

INSTANTIATE_TEST_SUITE_P(Screens, LockedProgram,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::ValuesIn(kWays)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });
INSTANTIATE_TEST_SUITE_P(Saved, LockedProgram,
                         ::testing::Combine(::testing::Values(kAfterASave),
                                            ::testing::Values(kWays[0], kWays[1])),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

class LockedProgramExit : public ::testing::TestWithParam<LockedCase> {};

// Exit from the lock screen: the screens unwind over the wiped texts, the
// program ends, and the safe keeps every card as it was.
TEST_P(LockedProgramExit, LeavesEveryCardInTheSafe) {
    const LockedCase& c = GetParam();
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    const auto exited =
        device.Run(e2e::Login("pw") + c.reach +
                   Lines{"type " + c.typed, "wait 61", "expect Enter the password",
                         "key right-soft", "tap-text Exit", "expect never reached"});
    ASSERT_EQ(exited.exitCode, 0) << exited.errors;
    const auto again = device.Run(e2e::Login("pw") + kCardList +
                                  Lines{"texts " + device.Path("cards.txt"), "key enter",
                                        "tap-text Code", "texts " + device.Path("card.txt")});
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    const auto cards = device.Texts("cards.txt");
    EXPECT_THAT(cards, testing::Not(testing::Contains(testing::HasSubstr(c.typed))));
    for (const char* title : {"Gym locker", "Harbor Trust", "Office computer", "VISA"})
        EXPECT_THAT(cards, testing::Contains(title));
    EXPECT_THAT(device.Texts("card.txt"), testing::Contains("2468"));
}

INSTANTIATE_TEST_SUITE_P(Screens, LockedProgramExit,
                         ::testing::Values(kCases[3], kCases[5], kCases[7]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
