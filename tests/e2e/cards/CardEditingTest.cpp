// The card screens in the real program: a card's values, names, fields and
// note edited and found again after a restart; new cards, deleting the last
// card, moving and a new icon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;

namespace {

Lines Menu(const std::string& entry) {
    return {"key right-soft", "tap-text " + entry};
}

// Add Field is the third entry of the card view's menu; its submenu holds
// Text, Number and Date.
Lines AddField(int kind) {
    Lines keys = {"key right-soft", "key down", "key down", "key down", "key right"};
    for (int i = 0; i <= kind; ++i)
        keys.push_back("key down");
    keys.push_back("key enter");
    return keys;
}

// Down to the last row, the note, and open its editor.
Lines OpenNote() {
    Lines keys(10, "key down");
    keys.push_back("key enter");
    return keys;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    for (const auto& t : texts)
        if (t.find(text) != std::string::npos)
            return true;
    return false;
}

const Lines kOpenSamples = {"tap-text Samples", "expect Gym locker"};

TEST(CardEditing, ValuesNamesFieldsAndNoteSurviveARestart) {
    Device device;
    Lines script = e2e::FirstStart("pw") + kOpenSamples +
                   Lines{"key enter", "expect Lock", "expect Note",
                         // A value: Enter edits the selected row, Enter commits.
                         "key enter", "type 9", "key enter", "expect Gym locker9",
                         // A name emptied: refused, the editor stays; then "Locker".
                         "key right-soft", "tap-text Rename Field"};
    for (int i = 0; i < 6; ++i)
        script.push_back("key back");
    script = script + Lines{"key enter", "expect cannot be empty", "key left-soft", "type Locker",
                            "key enter", "expect Locker"} +
             // A text field: Enter on its name goes on to the value.
             AddField(0) +
             Lines{"shot " + device.Path("adding.png"),
                   "type Floor",
                   "key enter",
                   "type 3",
                   "key enter",
                   "expect Floor"} +
             // A number field cancelled while naming is removed again.
             AddField(1) +
             Lines{"key right-soft", "tap-text Cancel", "texts " + device.Path("cancelled.txt")} +
             // A date field gets today's date.
             AddField(2) + Lines{"key enter", "key enter", "expect 12/12/2026"} + OpenNote() +
             // The note: Cancel keeps it, Done stores it.
             Lines{"type lost", "key right-soft", "tap-text Cancel"} + OpenNote() +
             Lines{"type kept",     "key left-soft",
                   "expect kept",   "texts " + device.Path("card.txt"),
                   "key left-soft", "expect Gym locker9"};
    // 08:00 in Auckland is the day before in UTC: the date is the local one.
    const auto run = device.Run(
        script, {},
        {{"ZAFORA_START_TIME", "2026-12-12T08:00:00"}, {"ZAFORA_TIMEZONE", "Pacific/Auckland"}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_FALSE(Has(device.Texts("cancelled.txt"), "New field"));
    const auto card = device.Texts("card.txt");
    EXPECT_FALSE(Has(card, "lost"));

    // After a restart the card holds every change; its empty fields are gone.
    const auto again = device.Run(e2e::Login("pw") + kOpenSamples +
                                  // The PIN is masked: read in its editor (a tap opens it).
                                  Lines{"tap-text Gym locker9", "expect Locker", "tap-text Code",
                                        "texts " + device.Path("restart.txt")});
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    const auto restart = device.Texts("restart.txt");
    for (const char* text : {"Locker", "Gym locker9", "Floor", "2468", "12/12/2026", "kept"})
        EXPECT_TRUE(Has(restart, text)) << text;
    EXPECT_FALSE(Has(restart, "Location"));
}

TEST(CardEditing, ACopiedValueLeavesTheClipboardAfterThirtySecondsAndAtTheLock) {
    Device device;
    const Lines script =
        e2e::FirstStart("pw") + kOpenSamples +
        Lines{"key enter", "expect Lock", "clipboard-empty",
              // The selected row's value goes to the clipboard...
              "key right-soft", "tap-text Copy", "clipboard Gym locker",
              // ...and stays there for 30 seconds, not longer.
              "wait 29", "clipboard Gym locker", "wait 2", "clipboard-empty",
              // Switching to another program leaves it there to be pasted;
              // the lock on coming back takes it off.
              "key right-soft", "tap-text Copy", "clipboard Gym locker", "away", "wait 5",
              "clipboard Gym locker", "return", "expect Enter the password", "clipboard-empty",
              "type pw", "key enter", "expect Gym locker",
              // An editor's Copy and Cut go the same way.
              "key enter", "key ctrl-a", "key ctrl-c", "clipboard Gym locker", "wait 31",
              "clipboard-empty", "key ctrl-a", "key ctrl-x", "clipboard Gym locker", "wait 31",
              "clipboard-empty"};
    const auto run = device.Run(script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
}

// A failing clipboard check tells what went wrong, but neither the
// clipboard's text nor the expected one.
TEST(CardEditing, AFailedClipboardCheckPrintsNoValue) {
    const Lines copied = e2e::FirstStart("pw") + kOpenSamples +
                         Lines{"key enter", "expect Lock", "key right-soft", "tap-text Copy"};
    for (const char* check : {"clipboard-empty", "clipboard Hidden expectation"}) {
        SCOPED_TRACE(check);
        Device device;
        const auto run = device.Run(copied + Lines{check});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_THAT(run.errors, testing::HasSubstr("clipboard holds"));
        EXPECT_THAT(run.errors, testing::Not(testing::HasSubstr("Gym")));
        EXPECT_THAT(run.errors, testing::Not(testing::HasSubstr("Hidden")));
    }
}

TEST(CardEditing, OnlyFieldNewCardsMoveIconAndTheEmptyFolder) {
    Device device;
    const Lines script =
        e2e::FirstStart("pw") + kOpenSamples +
        // Move "Gym locker" to Business.
        Menu("Move to Folder") +
        Lines{"expect Move to folder", "tap-text Business", "texts " + device.Path("moved.txt")} +
        // A new icon for the first card ("Harbor Trust"): one tap chooses.
        Menu("Change Icon") + Lines{"expect Choose an Icon", "key right", "key enter"} +
        // A new card cancelled on its first edit.
        Menu("New card") +
        Lines{"expect Choose a card type", "key enter", "key right-soft", "tap-text Cancel",
              "texts " + device.Path("abandoned.txt"), "key left-soft",
              // Into Business: delete its only card; the empty screen follows.
              "tap-text Business", "expect Gym locker", "key right-soft", "tap-text Delete",
              "expect Delete the card", "key left-soft", "expect This folder is empty",
              "texts " + device.Path("empty.txt"),
              // A new card there: all values emptied warns, then one value is kept.
              "key enter", "key enter", "type Club", "key enter", "key left-soft", "expect Club",
              "texts " + device.Path("added.txt"), "key left-soft"};
    const auto run = device.Run(script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_FALSE(Has(device.Texts("moved.txt"), "Gym locker"));
    EXPECT_FALSE(Has(device.Texts("abandoned.txt"), "New card"));
    EXPECT_TRUE(Has(device.Texts("empty.txt"), "Business"));
    EXPECT_TRUE(Has(device.Texts("added.txt"), "Club"));

    const auto again = device.Run(e2e::Login("pw") + Lines{"tap-text Business", "expect Club",
                                                           "key left-soft", "tap-text Samples",
                                                           "texts " + device.Path("samples.txt")});
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_FALSE(Has(device.Texts("samples.txt"), "Gym locker"));
    EXPECT_TRUE(Has(device.Texts("samples.txt"), "Harbor Trust"));
}

struct NewCardCase {
    const char* name;
    const char* edition;
    Lines reach;        // from the folder list to the New card screen's choice
    const char* value;  // typed into the new card's first field, its title
};

class AfterNewCard : public ::testing::TestWithParam<NewCardCase> {};

// Menu, New card, a template, a value, Done, Done: the new card is the
// selected row and Enter opens it.
TEST_P(AfterNewCard, EnterOpensTheNewCard) {
    const NewCardCase& c = GetParam();
    Device device;
    const std::string value = c.value;
    const Lines script = e2e::FirstStart("pw") + c.reach +
                         Lines{"expect Choose a card type",
                               "key enter",
                               "type " + value,
                               "key left-soft",
                               "key left-soft",
                               "expect " + value,
                               "texts " + device.Path("list.txt"),
                               "key enter",
                               "texts " + device.Path("opened.txt")};
    const auto run = device.Run(script, {}, {{"ZAFORA_EDITION", c.edition}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_FALSE(Has(device.Texts("list.txt"), "Place"));
    // The card view of the new card: its title and its one kept field.
    const auto opened = device.Texts("opened.txt");
    EXPECT_TRUE(Has(opened, value));
    EXPECT_TRUE(Has(opened, "Place"));
    EXPECT_FALSE(Has(opened, "Gym locker"));
    EXPECT_FALSE(Has(opened, "Folders"));
}

const Lines kNewInSamples = {"tap-text Samples", "expect Gym locker", "key right-soft",
                             "tap-text New card"};
const Lines kNewInSamplesByKeys = {"key down",       "key down", "key enter", "expect Gym locker",
                                   "key right-soft", "key down", "key down",  "key enter"};
const Lines kNewInEmptyFolder = {"tap-text Business", "expect This folder is empty", "key enter"};

INSTANTIATE_TEST_SUITE_P(
    CardList, AfterNewCard,
    ::testing::Values(NewCardCase{"FirstRow", "pocketpc", kNewInSamples, "Club"},
                      NewCardCase{"LastRow", "pocketpc", kNewInSamples, "Zebra"},
                      NewCardCase{"Smartphone", "smartphone", kNewInSamplesByKeys, "Zebra"},
                      NewCardCase{"FromTheEmptyFolder", "pocketpc", kNewInEmptyFolder, "Club"}),
    [](const ::testing::TestParamInfo<NewCardCase>& info) { return info.param.name; });

}  // namespace
