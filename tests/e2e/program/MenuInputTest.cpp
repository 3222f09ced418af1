// Menus as a user meets them: Back and the soft keys close an open menu
// and do nothing else, a tap on a submenu's header only opens it, and the
// first tap after a tap-and-hold menu opens the row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;

namespace {

struct MenuCase {
    const char* name;
    Lines reach;          // from the folder list to the screen under test
    const char* closing;  // key pressed while the screen's menu is open
};

class MenuClosing : public ::testing::TestWithParam<MenuCase> {};

// The screen is the same before the menu opened and after the key closed
// it: the key neither left the screen nor sent the program away.
TEST_P(MenuClosing, TheKeyClosesTheMenuAndLeavesTheScreenAsItWas) {
    const MenuCase& c = GetParam();
    Device device;
    const auto run =
        device.Run(e2e::FirstStart("pw") + c.reach +
                   Lines{"texts " + device.Path("before.txt"), "key right-soft", "expect Exit",
                         std::string("key ") + c.closing, "texts " + device.Path("after.txt"),
                         "wait 2", "texts " + device.Path("later.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_FALSE(device.Texts("before.txt").empty());
    EXPECT_EQ(device.Texts("after.txt"), device.Texts("before.txt"));
    EXPECT_EQ(device.Texts("later.txt"), device.Texts("before.txt"));
}

const Lines kFolderList = {};
const Lines kCardList = {"tap-text Samples", "expect Gym locker"};
const Lines kCardView = {"tap-text Samples", "expect Gym locker", "key enter", "expect Lock"};

INSTANTIATE_TEST_SUITE_P(
    Screens, MenuClosing,
    ::testing::Values(MenuCase{"FolderListBack", kFolderList, "back"},
                      MenuCase{"FolderListLeftSoftKey", kFolderList, "left-soft"},
                      MenuCase{"FolderListMenuKey", kFolderList, "right-soft"},
                      MenuCase{"CardListBack", kCardList, "back"},
                      MenuCase{"CardListLeftSoftKey", kCardList, "left-soft"},
                      MenuCase{"CardViewBack", kCardView, "back"},
                      MenuCase{"CardViewLeftSoftKey", kCardView, "left-soft"}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return info.param.name; });

TEST(MenuInput, ATapOnAddFieldOpensItsSubmenuAndEachTypeCanBeChosen) {
    Device device;
    const auto run = device.Run(
        e2e::FirstStart("pw") + kCardView +
            Lines{"key right-soft", "tap-text Add Field", "texts " + device.Path("submenu.txt"),
                  "shot " + device.Path("submenu.png"), "tap-text Date", "expect New field",
                  "key enter", "texts " + device.Path("picker.txt")},
        {}, {{"ZAFORA_START_TIME", "2026-03-05T10:00:00"}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The submenu stays open with its three types; no field was added.
    const auto submenu = device.Texts("submenu.txt");
    EXPECT_THAT(submenu, testing::IsSupersetOf({"Text", "Number", "Date"}));
    EXPECT_THAT(submenu, testing::Not(testing::Contains("New field")));
    // Date was chosen: the new field's value is edited with the date picker.
    EXPECT_THAT(device.Texts("picker.txt"), testing::Contains("3/5/2026"));
}

struct HoldCase {
    const char* name;
    Lines reach;
    int x, y;            // a row to hold and then tap (240 x 320)
    Lines dismiss;       // how the tap-and-hold menu goes away
    const char* opened;  // a text of the screen that the tap opens
};

class AfterHoldMenu : public ::testing::TestWithParam<HoldCase> {};

TEST_P(AfterHoldMenu, TheNextTapOnARowOpensIt) {
    const HoldCase& c = GetParam();
    Device device;
    const std::string at = std::to_string(c.x) + " " + std::to_string(c.y);
    const auto run =
        device.Run(e2e::FirstStart("pw") + c.reach + Lines{"hold " + at, "expect Delete"} +
                   c.dismiss + Lines{"tap " + at, std::string("expect ") + c.opened});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AfterHoldMenu,
    ::testing::Values(
        HoldCase{"FolderListBack", kFolderList, 70, 110, {"key back"}, "This folder is empty"},
        HoldCase{
            "FolderListTapOutside", kFolderList, 70, 110, {"tap 120 240"}, "This folder is empty"},
        HoldCase{"CardListBack", kCardList, 80, 72, {"key back"}, "Lock"},
        HoldCase{"CardListTapOutside", kCardList, 80, 72, {"tap 120 250"}, "Lock"}),
    [](const ::testing::TestParamInfo<HoldCase>& info) { return info.param.name; });

}  // namespace
