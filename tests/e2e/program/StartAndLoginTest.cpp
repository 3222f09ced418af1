// First start, new safe, login and the start-up's own refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ChildProcess.h"
#include "ProgramRun.h"

using e2e::Device;
using e2e::Hex;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

bool NonBlank(const std::string& png) {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    if (!testkit::ReadPng(png, &width, &height, &rgb) || rgb.size() < 3)
        return false;
    for (size_t i = 3; i < rgb.size(); ++i)
        if (rgb[i] != rgb[i % 3])
            return true;
    return false;
}

}  // namespace

TEST(StartAndLogin, FirstStartMakesTheSafeAndALaterStartAsksForThePassword) {
    Device device;
    const auto first = device.Run(
        {"expect Interface language", "shot " + device.Path("lang.png"),
         "texts " + device.Path("lang.txt"), "key left-soft", "texts " + device.Path("new.txt"),
         "type one&(", "key down", "type One&(", "key left-soft", "expect do not match",
         "key left-soft", "key down", "type one&(", "key left-soft", "expect Folders",
         "texts " + device.Path("folders.txt"), "shot " + device.Path("folders.png")});
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_THAT(device.Texts("lang.txt"), testing::Contains("English (United States)"));
    EXPECT_THAT(device.Texts("lang.txt"), testing::Contains("Done"));
    EXPECT_THAT(device.Texts("new.txt"),
                testing::IsSupersetOf(
                    {"Enter the password:", "Enter the password again:", "Done", "Menu"}));
    // The sample folders, sorted, under the header and the Attention row (a
    // sample's password is poor); Open and Menu below.
    EXPECT_THAT(device.Texts("folders.txt"),
                ElementsAre("Zafora", "Folders", "Attention (1)", "Business", "Personal", "Samples",
                            "Open", "Menu"));
    EXPECT_TRUE(NonBlank(device.Path("folders.png")));
    EXPECT_TRUE(device.SafeFileExists(".ind"));
    EXPECT_TRUE(device.SafeFileExists(".dat"));
    EXPECT_THAT(device.Registry(), HasSubstr(e2e::RegistryDword("Lang", 1033)));
    EXPECT_THAT(device.Registry(), HasSubstr(e2e::RegistryString("delay", "2")));

    // Later starts: no language dialog, one field; '&' and '(' are part of
    // the password, a wrong one is refused with a message, the field is
    // emptied and the wrong text is gone from memory (a locked program may
    // wait long on this screen).
    const auto second = device.Run({"expect Enter the password",
                                    "texts " + device.Path("login.txt"),
                                    "type Wrong-Guess-4711",
                                    "memory-holds-text " + Hex("Wrong-Guess-4711"),
                                    "key enter",
                                    "expect The password is not correct",
                                    "shot " + device.Path("wrong.png"),
                                    "key left-soft",
                                    "memory-lacks-text " + Hex("Wrong-Guess-4711"),
                                    "texts " + device.Path("emptied.txt"),
                                    "type one&",
                                    "key enter",
                                    "expect The password is not correct",
                                    "key left-soft",
                                    "type one&(",
                                    "key enter",
                                    "expect Folders",
                                    "key right-soft",
                                    "tap-text Exit",
                                    "expect never reached"});
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    EXPECT_THAT(device.Texts("login.txt"), Not(testing::Contains("Enter the password again:")));
    EXPECT_THAT(device.Texts("emptied.txt"), Not(testing::Contains(HasSubstr("*"))));
}

TEST(StartAndLogin, CancelShowsTheDialogAgainAndExitEndsTheStartWithTwo) {
    Device device;
    const auto run = device.Run({"expect Interface language", "key left-soft", "key right-soft",
                                 "tap-text Cancel", "expect Enter the password again",
                                 "key right-soft", "tap-text Exit", "expect never reached"});
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_FALSE(device.SafeFileExists(".ind"));
}

TEST(StartAndLogin, ANewSafeMovesTheFilesOfALostOneAside) {
    Device device;
    ASSERT_EQ(device.Run({"expect Interface language"}).exitCode, 0);
    { std::ofstream(device.ProgramFolder() + "/Safe.dat") << "precious"; }
    // The new-safe screen first says why there is no safe to open.
    auto script = e2e::FirstStart("pw");
    script.insert(script.begin() + 2, {"expect not its index file Safe.ind", "key left-soft"});
    const auto run = device.Run(script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(device.ProgramFolder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Safe.dat.", 0) == 0 && name.size() > 13 &&
            name.substr(name.size() - 4) == ".bak") {
            EXPECT_EQ(testkit::ReadFile(entry.path().string()), "precious");
            ++kept;
        }
    }
    EXPECT_EQ(kept, 1);
    EXPECT_TRUE(device.SafeFileExists(".ind"));
}

TEST(StartAndLogin, FirstStartLanguageChoiceListsEachLanguageOnceAndIsKept) {
    Device device;
    // English is current; Right steps through the other four installed
    // languages and wraps to German (with English listed twice it met a
    // second English first), a fifth step is back at English.
    const auto run = device.Run(
        {"expect Interface language", "expect English", "key right", "expect French", "key right",
         "expect Russian", "key right", "expect Spanish", "key right", "expect German", "key right",
         "expect English", "key left", "key left-soft", "expect Passwort eingeben"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Registry(), HasSubstr(e2e::RegistryDword("Lang", 0x0407)));
}

// A device folder other users may write to is refused before anything is
// read from it or written to it, in words on standard error.
TEST(StartAndLogin, AnOpenDeviceFolderIsRefusedWithAMessage) {
    Device device;
    const std::string folder = device.Folder() + "/device";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    const auto run = device.Run({"expect Interface language"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(
        run.errors.find("zafora: the device folder " + folder + " is writable by other users"),
        std::string::npos)
        << run.errors;
    EXPECT_FALSE(std::filesystem::exists(folder + "/Program Files"));
}
