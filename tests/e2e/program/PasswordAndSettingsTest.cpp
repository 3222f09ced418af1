// Changing the master password and the settings screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ChildProcess.h"
#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

namespace {

std::string Header(const Device& device) {
    return device.SafeIndex().substr(0, 240);
}

}  // namespace

TEST(ChangePassword, RefusalsThenSuccessAndOnlyTheNewPasswordOpensTheSafe) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("old")).exitCode, 0);
    const std::string dataBefore = testkit::ReadFile(device.ProgramFolder() + "/Safe.dat");
    const std::string saltBefore = Header(device).substr(0xB0, 16);
    const auto run =
        device.Run(e2e::Login("old") +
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
    // A new salt and data key: the data file is enciphered anew, so an old
    // copy of the index with the old password no longer reads it. The one
    // record written besides is the new sync key's (one block).
    EXPECT_NE(Header(device).substr(0xB0, 16), saltBefore);
    const std::string dataAfter = testkit::ReadFile(device.ProgramFolder() + "/Safe.dat");
    ASSERT_GE(dataAfter.size(), dataBefore.size());
    EXPECT_LE(dataAfter.size() - dataBefore.size(), 256u);
    EXPECT_NE(dataAfter.substr(0, dataBefore.size()), dataBefore);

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

// A safe made by an earlier build under the first key scheme (committed test
// data): its password opens it, every folder is there, and the first unlock
// upgrades it to the current scheme, after which every character counts.
TEST(FirstKeyScheme, TheFirstUnlockUpgradesTheSafeAndKeepsItsFolders) {
    const std::string password = "Correct horse, battery staple: 1984!";
    Device device;
    ASSERT_EQ(device.Run({"expect Interface language"}).exitCode, 0);
    for (const char* ext : {".ind", ".dat"}) {
        std::filesystem::copy_file(std::string(TEST_DATA_DIR) + "/oldscheme/Safe" + ext,
                                   device.ProgramFolder() + "/Safe" + ext,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ASSERT_EQ(Header(device).substr(0xAC, 2), std::string(2, '\0'));
    const auto first = device.Run({"expect Interface language", "key left-soft",
                                   "expect Enter the password", "type " + password, "key enter",
                                   "expect Folders", "texts " + device.Path("folders.txt")});
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_THAT(device.Texts("folders.txt"),
                testing::IsSupersetOf({"Business", "Personal", "Samples"}));
    EXPECT_EQ(Header(device).substr(0xAC, 4), std::string("AK\x02\x00", 4)) << "scheme 2";
    EXPECT_FALSE(std::filesystem::exists(device.ProgramFolder() + "/Safe.nid"));
    EXPECT_FALSE(std::filesystem::exists(device.ProgramFolder() + "/Safe.ndt"));

    const auto second = device.Run(
        {"expect Enter the password", "type " + password.substr(0, 28), "key enter",
         "expect The password is not correct", "key left-soft", "type " + password, "key enter",
         "expect Folders", "tap-text Samples", "expect Gym locker", "key enter", "expect Lock"});
    ASSERT_EQ(second.exitCode, 0) << second.errors;
}
