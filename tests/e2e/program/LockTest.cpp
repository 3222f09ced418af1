// The idle lock on the virtual clock, the lock on returning from another
// program, unlocking back into the same screen, Exit from the lock screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using testing::Contains;
using testing::Not;

TEST(Lock, IdleTimeLocksAndUnlockingReturnsToTheEditedName) {
    Device device;
    const auto run = device.Run(
        e2e::FirstStart("pw") +
        std::vector<std::string>{"wait 59", "texts " + device.Path("before.txt"), "wait 2",
                                 "expect Enter the password", "texts " + device.Path("locked.txt"),
                                 "shot " + device.Path("locked.png"), "type pw", "key enter",
                                 "expect Folders",
                                 // Lock while a name is being edited: after unlocking the editor
                                 // has the focus again and keeps its text.
                                 "key right-soft", "tap-text Rename", "type Work", "away", "return",
                                 "expect Enter the password", "type pw", "key enter", "type Z",
                                 "key left-soft", "texts " + device.Path("after.txt"),
                                 // Exit from the lock screen ends the program.
                                 "wait 61", "expect Enter the password", "key right-soft",
                                 "tap-text Exit", "expect never reached"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Texts("before.txt"), Contains("Business"));
    EXPECT_THAT(device.Texts("before.txt"), Not(Contains("Enter the password:")));
    // The folders are hidden while locked.
    EXPECT_THAT(device.Texts("locked.txt"), Not(Contains("Business")));
    EXPECT_THAT(device.Texts("after.txt"), Contains("BusinessWorkZ"));
}

TEST(Lock, NeverMeansNoIdleLockButReturningFromAnotherProgramStillLocks) {
    Device device;
    const auto run = device.Run(
        e2e::FirstStart("pw") +
        std::vector<std::string>{
            "key right-soft", "tap-text Settings", "expect Lock automatically", "key down",
            "key left", "key left", "expect Never", "key left-soft", "expect Folders", "wait 700",
            "texts " + device.Path("idle.txt"), "away", "return", "expect Enter the password",
            "type pw", "key enter", "expect Folders"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Texts("idle.txt"), Contains("Business"));
    EXPECT_THAT(device.Texts("idle.txt"), Not(Contains("Enter the password:")));
    EXPECT_THAT(device.Registry(), testing::HasSubstr(e2e::RegistryString("delay", "0")));
}
