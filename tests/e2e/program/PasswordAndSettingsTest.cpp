// Changing the master password and the settings screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

TEST(ChangePassword, RefusalsThenSuccessAndOnlyTheNewPasswordOpensTheSafe) {
    Device device;
    const auto run =
        device.Run(e2e::FirstStart("old") +
                   std::vector<std::string>{
                       "key right-soft", "tap-text Change Password",
                       "expect Current password:", "shot " + device.Path("change.png"),
                       // A wrong current password is reported before the new ones are compared.
                       "type wrong", "key down", "type new1", "key down", "type new2",
                       "key left-soft", "expect The current password is not correct",
                       "key left-soft", "type old", "key left-soft", "expect do not match",
                       "key left-soft", "type new1", "key down", "type new1", "key left-soft",
                       "expect Your password has been changed", "key left-soft", "expect Folders"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    const auto again = device.Run({"expect Enter the password", "type old", "key enter",
                                   "expect The password is not correct", "key left-soft",
                                   "type new1", "key enter", "expect Folders"});
    EXPECT_EQ(again.exitCode, 0) << again.errors;
}

TEST(Settings, LanguageAndLockTimeAreAppliedAndStoredAndCancelChangesNothing) {
    Device device;
    const auto run = device.Run(
        e2e::FirstStart("pw") +
        std::vector<std::string>{
            "key right-soft", "tap-text Settings", "expect Interface language:",
            "texts " + device.Path("settings.txt"), "shot " + device.Path("settings.png"),
            // Cancel after stepping through both choices changes nothing.
            "key left", "key down", "key right", "key right-soft", "expect Folders",
            "key right-soft", "tap-text Settings", "texts " + device.Path("unchanged.txt"),
            // German and two minutes.
            "key left", "key down", "key right", "key left-soft", "expect Ordner",
            "texts " + device.Path("german.txt"), "wait 61", "texts " + device.Path("after61.txt"),
            "wait 60", "expect Passwort eingeben"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Texts("settings.txt"), Contains("English (United States)"));
    EXPECT_THAT(device.Texts("settings.txt"), Contains("After 1 minute"));
    EXPECT_THAT(device.Texts("unchanged.txt"), Contains("After 1 minute"));
    EXPECT_THAT(device.Texts("german.txt"), Contains("Öffnen"));
    EXPECT_THAT(device.Texts("after61.txt"), Not(Contains("Passwort eingeben:")));
    EXPECT_THAT(device.Registry(), HasSubstr(e2e::RegistryDword("Lang", 0x0407)));
    EXPECT_THAT(device.Registry(), HasSubstr(e2e::RegistryString("delay", "3")));

    // The next start speaks German.
    const auto again =
        device.Run({"expect Passwort eingeben", "type pw", "key enter", "expect Ordner"});
    EXPECT_EQ(again.exitCode, 0) << again.errors;
}
