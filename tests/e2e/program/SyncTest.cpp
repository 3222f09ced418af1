// Two devices sync one safe through their storage cards' sync folder (one
// host folder shared by both, as a sync tool would keep two in step): sync
// turned on in the Sync screen, our bundle written when the program goes
// away and 30 s after the last change, the other device's bundles merged
// at the unlock and when the folder changes while unlocked, and the other
// device's new password asked once and taken over on request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ProgramRun.h"
#include "TempFolder.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;
using testing::Contains;
using testing::HasSubstr;

namespace {

Lines Menu(const std::string& entry) {
    return {"key right-soft", "tap-text " + entry};
}

// Sync on, this device's name typed over the default, the safe's password
// given to seal its key for the other devices.
Lines TurnSyncOn(const std::string& name) {
    return Menu("Sync…") + Lines{"expect Sync through the storage card",
                                 "key right",
                                 "key down",
                                 "key ctrl-a",
                                 "type " + name,
                                 "key left-soft",
                                 "expect To start syncing",
                                 "type pw",
                                 "key enter"};
}

Lines NewFolder(const std::string& name) {
    Lines lines = Menu("New folder");
    for (int i = 0; i < 10; ++i)
        lines.push_back("key back");
    return lines + Lines{"type " + name, "key left-soft", "expect " + name};
}

// Going away and coming back locks: the bundle is written on the way out.
const Lines kAwayAndBack = {"away", "return", "expect Enter the password"};

const std::string kMerged = "Changes from the other devices";

// The password typed at the lock screen; what follows may cover the folders.
Lines Unlock(const std::string& password) {
    return {"expect Enter the password", "type " + password, "key enter"};
}

class SyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(desk.Run(e2e::FirstStart("pw")).exitCode, 0);
        // The usual start of a second device: a copy of the device folder.
        std::filesystem::copy(desk.Folder() + "/device", handheld.Folder() + "/device",
                              std::filesystem::copy_options::recursive);
        std::filesystem::remove(handheld.Folder() + "/device/zafora.lock");
        env = {{"ZAFORA_STORAGE_CARD", card.Path()}};
    }
    e2e::RunResult Run(const Device& device, const Lines& script) {
        return device.Run(script, {}, env);
    }
    std::vector<std::string> Bundles() {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::directory_iterator(card.Path() + "/Zafora Sync", ec))
            names.push_back(entry.path().filename().string());
        return names;
    }

    Device desk, handheld;
    testkit::TempFolder card;
    std::map<std::string, std::string> env;
};

TEST_F(SyncTest, ChangesOnOneDeviceShowOnTheOtherAfterItsUnlockAndWhileUnlocked) {
    // The desk turns sync on, adds a folder and goes away: its bundle is written.
    auto run =
        Run(desk, e2e::Login("pw") + TurnSyncOn("desk") + NewFolder("Travel") + kAwayAndBack);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(Bundles().size(), 1u);

    // The handheld turns sync on: the desk's folder arrives, and the screen
    // says so; the Sync screen shows when the desk was last seen.
    run = Run(handheld,
              e2e::Login("pw") + TurnSyncOn("handheld") +
                  Lines{"expect " + kMerged, "expect Added: 1", "key enter", "expect Travel"} +
                  Menu("Sync…") +
                  Lines{"expect desk:", "texts " + handheld.Path("seen.txt"), "key right-soft"} +
                  NewFolder("Garden") + kAwayAndBack);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(handheld.Texts("seen.txt"), Contains(HasSubstr("Other devices, last seen")));
    EXPECT_EQ(Bundles().size(), 2u) << "one bundle per device";

    // The desk sees the handheld's folder at its unlock.
    run = Run(desk, Unlock("pw") + Lines{"expect " + kMerged, "key enter", "expect Garden"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    // While the desk stays unlocked, the handheld adds a folder; its bundle
    // follows 30 s after the change (virtual time), and the desk merges it
    // as soon as the folder changes.
    const std::string script = desk.Path("waiting.txt");
    {
        std::ofstream out(script);
        for (const std::string& line : e2e::Login("pw"))
            out << line << "\n";
        out << "texts " << desk.Path("ready.txt") << "\n";
        out << "await 60 " << kMerged << "\nkey enter\nexpect Orchard\n";
    }
    std::map<std::string, std::string> waitingEnv = env;
    waitingEnv.insert({{"ZAFORA_BACKEND", "headless"},
                       {"ZAFORA_DEVICE_DIR", desk.Folder() + "/device"},
                       {"ZAFORA_TIMEZONE", "Europe/Berlin"},
                       {"ZAFORA_SCRIPT", script}});
    testkit::ChildProcess waiting(ZAFORA_PROGRAM, {}, waitingEnv, desk.Path("waiting.err"));
    for (int i = 0; i < 600 && !std::filesystem::exists(desk.Path("ready.txt")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(std::filesystem::exists(desk.Path("ready.txt")))
        << testkit::ReadFile(desk.Path("waiting.err"));
    // The script ends without a lock: only the 30 s after the change wrote the bundle.
    run = Run(handheld, e2e::Login("pw") + NewFolder("Orchard") + Lines{"wait 36"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(waiting.Wait(90), 0) << testkit::ReadFile(desk.Path("waiting.err"));
}

TEST_F(SyncTest, AnotherDevicesNewPasswordIsAskedOnceAndMayBeTakenOver) {
    auto run = Run(desk, e2e::Login("pw") + TurnSyncOn("desk") + kAwayAndBack);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    run = Run(handheld,
              e2e::Login("pw") + TurnSyncOn("handheld") + Menu("Change Password") +
                  Lines{"type pw", "key down", "type pw2", "key down", "type pw2", "key left-soft",
                        "expect Your password has been changed", "key left-soft"} +
                  NewFolder("Garden") + kAwayAndBack);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    // The desk's own password does not open the handheld's new key: the
    // handheld's password is asked, then whether to use it here too.
    // The idle lock while the question is open ends it; the next unlock asks again.
    run = Run(desk, Unlock("pw") +
                        Lines{"expect The password was changed on 'handheld'", "wait 61",
                              "expect Enter the password", "type pw", "key enter",
                              "expect The password was changed on 'handheld'", "type pw2",
                              "key enter", "expect Use it here too?", "key left-soft",
                              "expect Your password has been changed", "key left-soft",
                              "expect " + kMerged, "key enter", "expect Garden"} +
                        kAwayAndBack + Lines{"type pw", "key enter", "expect not correct"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    run = Run(desk, e2e::Login("pw2") + Lines{"expect Garden"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
}

// "Sync now" says what it did, or why it could not: no storage card, sync
// off, nothing new, a damaged bundle skipped (the rest still synced).
TEST_F(SyncTest, SyncNowSaysWhatItDidOrWhyNot) {
    // No card: sync may be turned on, and waits for one.
    auto run =
        desk.Run(e2e::Login("pw") + Menu("Sync now") + Lines{"expect Sync is off", "key enter"} +
                 Menu("Sync…") +
                 Lines{"expect no storage card", "key right", "key left-soft", "expect Folders"} +
                 Menu("Sync now") + Lines{"expect no storage card", "key enter"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    // With the card the unlock writes the first bundle (the password just typed wraps the key).
    run = Run(desk, e2e::Login("pw") + Menu("Sync now") + Lines{"expect Nothing new", "key enter"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(Bundles().size(), 1u);

    std::ofstream(card.Path() + "/Zafora Sync/0123456789abcdef0123456789abcdef.zbundle")
        << "ZBND but nothing more";
    run = Run(desk, Unlock("pw") +
                        Lines{"expect could not be opened: 1", "key enter", "expect Folders"} +
                        Menu("Sync now") +
                        Lines{"expect could not be opened: 1", "key enter", "expect Folders"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
}

// A device folder inside a sync tool's shared folder is told at the unlock
// and on the Sync screen, with sync on or off.
TEST_F(SyncTest, ADeviceFolderInsideASyncedFolderIsWarnedAbout) {
    std::ofstream(desk.Folder() + "/.stfolder");
    const auto run =
        Run(desk, Unlock("pw") +
                      Lines{"expect lies in a synced folder", "key enter", "expect Folders"} +
                      Menu("Sync…") + Lines{"expect lies in a synced folder"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
}

// A bundle that arrives while a card screen is open is merged only once the
// folder list is in front again (the open screen holds the folders that a
// merge reads anew).
TEST_F(SyncTest, AChangeUnderAnOpenScreenWaitsForTheFolderList) {
    auto run = Run(desk, e2e::Login("pw") + TurnSyncOn("desk") + kAwayAndBack);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<std::string> desks = Bundles();
    run = Run(handheld,
              e2e::Login("pw") + TurnSyncOn("handheld") + NewFolder("Garden") + kAwayAndBack);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The handheld's bundle is held back until the desk shows a folder's cards.
    const std::string folder = card.Path() + "/Zafora Sync/";
    std::string held;
    for (const std::string& name : Bundles())
        if (std::find(desks.begin(), desks.end(), name) == desks.end())
            held = name;
    ASSERT_FALSE(held.empty());
    std::filesystem::rename(folder + held, card.Path() + "/" + held);

    const std::string script = desk.Path("open.txt");
    {
        std::ofstream out(script);
        for (const std::string& line : e2e::Login("pw"))
            out << line << "\n";
        out << "tap-text Samples\nexpect Gym locker\ntexts " << desk.Path("ready.txt") << "\n";
        // Still the cards after the bundle came; the merge follows the way back.
        out << "sleep 3\nexpect Gym locker\nkey back\nawait 30 " << kMerged
            << "\nkey enter\nexpect Garden\n";
    }
    std::map<std::string, std::string> openEnv = env;
    openEnv.insert({{"ZAFORA_BACKEND", "headless"},
                    {"ZAFORA_DEVICE_DIR", desk.Folder() + "/device"},
                    {"ZAFORA_TIMEZONE", "Europe/Berlin"},
                    {"ZAFORA_SCRIPT", script}});
    testkit::ChildProcess open(ZAFORA_PROGRAM, {}, openEnv, desk.Path("open.err"));
    for (int i = 0; i < 600 && !std::filesystem::exists(desk.Path("ready.txt")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(std::filesystem::exists(desk.Path("ready.txt")))
        << testkit::ReadFile(desk.Path("open.err"));
    std::filesystem::rename(card.Path() + "/" + held, folder + held);
    EXPECT_EQ(open.Wait(60), 0) << testkit::ReadFile(desk.Path("open.err"));
}

// Leaving the program (Exit) writes what changed since the last bundle.
TEST_F(SyncTest, ExitWritesTheBundle) {
    auto run =
        Run(desk, e2e::Login("pw") + TurnSyncOn("desk") + NewFolder("Travel") + Menu("Exit"));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    run = Run(handheld, e2e::Login("pw") + TurnSyncOn("handheld") +
                            Lines{"expect " + kMerged, "key enter", "expect Travel"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
}

}  // namespace
