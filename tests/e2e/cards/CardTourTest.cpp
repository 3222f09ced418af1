// Every card screen on three screens and in the three date orders: the
// screens open and close, a new date field shows today in the locale's
// short-date pattern, and each screen is photographed (into
// $ZAFORA_CARD_SHOTS when set, for the documentation).
#include <gtest/gtest.h>

#include <cstdlib>

#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;

namespace {

// One run of the tour. The screen goes to ZAFORA_SCREEN and the locale to ZAFORA_LOCALE. The name
// begins each photograph's file name and the test's name.
struct Tour {
    const char* screen;
    const char* locale;
    const char* today;  // 5 March 2026 in the locale's pattern
    const char* name;
};

// Takes one Tour per instance and adds no state of its own.
class CardTour : public ::testing::TestWithParam<Tour> {};

// Uses two runs on one Device. The first run creates the safe with password "pw" and walks the
// card screens, ending with Exit. The second run logs in to that safe and photographs the list
// screens, so it depends on the first run having succeeded.
TEST_P(CardTour, EveryCardScreenOpensAndShowsTodayInTheLocaleOrder) {
    const Tour& tour = GetParam();
    Device device;
    // When the variable is unset, getenv returns null and the photographs go to the device's
    // folder instead.
    const char* shots = std::getenv("ZAFORA_CARD_SHOTS");
    // For example, with the variable unset, folder F and name "480x640", shot("card-list") gives
    // "shot F/480x640-card-list.png".
    const std::string prefix =
        (shots ? std::string(shots) : device.Folder()) + "/" + tour.name + "-";
    // Captures prefix by reference. The lambda is only called inside this test, while prefix is
    // alive.
    auto shot = [&](const std::string& screen) { return "shot " + prefix + screen + ".png"; };
    // The script reads as the screens go by.
    // clang-format off
    const Lines script =
        e2e::FirstStart("pw") +
        Lines{"tap-text Samples", "expect Gym locker", shot("card-list"),
              "key enter", "expect Lock", shot("card-view"), "key enter", shot("field-editor"),
              "key right-soft", shot("edit-menu"), "tap-text Cancel",
              "key right-soft", "key down", "key down", "key down", "key right", "key down",
              "key down", "key down", shot("add-field-menu"), "key enter", "key enter",
              shot("date-picker"), "key enter", std::string("expect ") + tour.today,
              "key down", "key down", "key down", "key down", "key down", "key down", "key down",
              "key enter", "expect Edit Note", shot("note-editor"),
              "key right-soft", "tap-text Cancel", "key right-soft", shot("card-menu"),
              "tap-text Exit"};
    // clang-format on
    const auto run = device.Run(script, {},
                                {{"ZAFORA_SCREEN", tour.screen},
                                 {"ZAFORA_LOCALE", tour.locale},
                                 {"ZAFORA_START_TIME", "2026-03-05T10:00:00"}});
    // Stops here if the first run failed, since the second run needs the safe that FirstStart
    // made.
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Sets no ZAFORA_START_TIME, because none of these screens is checked for a date.
    const auto lists =
        device.Run(e2e::Login("pw") + Lines{"tap-text Samples",
                                            "key right-soft",
                                            "tap-text New card",
                                            "expect Choose a card type",
                                            shot("select-type"),
                                            "key right-soft",
                                            "key right-soft",
                                            "tap-text Move to Folder",
                                            "expect Move to folder",
                                            shot("move-to-folder"),
                                            "key right-soft",
                                            "key right-soft",
                                            "tap-text Change Icon",
                                            "expect Choose an Icon",
                                            shot("icon-picker"),
                                            "key right-soft",
                                            "key left-soft",
                                            "tap-text Business",
                                            "expect This folder is empty",
                                            shot("empty-folder")},
                   {}, {{"ZAFORA_SCREEN", tour.screen}, {"ZAFORA_LOCALE", tour.locale}});
    ASSERT_EQ(lists.exitCode, 0) << lists.errors;
}

// Each screen is paired with a locale whose short date puts its parts in a different order:
// month/day/year, day/month/year and year-month-day.
INSTANTIATE_TEST_SUITE_P(Screens, CardTour,
                         ::testing::Values(Tour{"240x320", "en-US", "3/5/2026", "240x320"},
                                           Tour{"480x640", "en-GB", "05/03/2026", "480x640"},
                                           Tour{"640x480", "pl-PL", "2026-03-05", "640x480"}),
                         [](const ::testing::TestParamInfo<Tour>& info) {
                             // Builds the test name from the first three characters of the name
                             // plus the index. For example, "240x320" at index 0 becomes "240_0",
                             // and "640x480" at index 2 becomes "640_2".
                             return std::string(info.param.name).substr(0, 3) + "_" +
                                    std::to_string(info.index);
                         });

}  // namespace
