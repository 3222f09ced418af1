// The idle lock on the virtual clock, the lock on returning from another
// program, unlocking back into the same screen, Exit from the lock screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nettle/blowfish.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "ChildProcess.h"
#include "ProgramRun.h"
#include "arkstore/crypto/KeyWrap.h"
#include "crypt/Crypt.h"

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

namespace {

// The start of the data cipher's key schedule (Blowfish's P-array) for the
// device's safe, in hexadecimal: what a memory dump would need to read
// Safe.dat without the password.
std::string DataKeySchedule(const Device& device, const char16_t* password) {
    const std::string index = device.SafeIndex();
    ark::DatabaseHeader header{};
    if (index.size() < sizeof header)
        return "";
    std::memcpy(&header, index.data(), sizeof header);
    ark::KeyScheme scheme;
    std::unique_ptr<CAlgorithm> cipher(CreateCryptAlgorithm(1, 1, 56));
    uint8_t kek[56], key[56], check[16];
    if (!ark::ReadKeyScheme(header, &scheme) ||
        !ark::DeriveKey(cipher.get(), scheme, password, kek) ||
        !ark::UnwrapKey(cipher.get(), scheme, kek, header.keyBlob, key, check)) {
        return "";
    }
    blowfish_ctx schedule;
    blowfish_set_key(&schedule, sizeof key, key);
    std::string hex;
    const auto* p = reinterpret_cast<const uint8_t*>(schedule.p);
    for (size_t i = 0; i < sizeof schedule.p; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", p[i]);
        hex += two;
    }
    return hex;
}

}  // namespace

// Locking (idle or switching away) ends the engine: no key schedule of the
// data cipher is left in the process, and the right password opens it again.
TEST(Lock, ALockedProgramHoldsNoKeyOfTheSafe) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    const std::string schedule = DataKeySchedule(device, u"pw");
    ASSERT_EQ(schedule.size(), 144u);
    const auto run =
        device.Run(e2e::Login("pw") +
                   std::vector<std::string>{
                       "tap-text Samples", "expect Gym locker", "memory-holds " + schedule,
                       "wait 61", "expect Enter the password", "memory-lacks " + schedule,
                       "type pw", "key enter", "expect Gym locker", "memory-holds " + schedule,
                       "away", "memory-lacks " + schedule, "return", "expect Enter the password",
                       "type pw", "key enter", "expect Gym locker", "key enter", "expect Lock"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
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

namespace {

using Lines = std::vector<std::string>;

struct TurnCase {
    const char* name;
    Lines before;  // on the folder list before the lock
    Lines lock;    // how the program locks
    const char* header;
};

class TurnedWhileLocked : public ::testing::TestWithParam<TurnCase> {};

// Turning the screen at the password screen, then unlocking: the screen is
// drawn whole at once, exactly as when the screen is turned while unlocked
// (header, rows, the name being typed in its row).
TEST_P(TurnedWhileLocked, TheScreenIsDrawnWholeAfterUnlocking) {
    const TurnCase& c = GetParam();
    Device locked, reference;
    const auto run =
        locked.Run(e2e::FirstStart("pw") + c.before + c.lock +
                   Lines{"expect Enter the password", "rotate", "type pw", "key enter",
                         "texts " + locked.Path("after.txt"), "shot " + locked.Path("after.png")});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto turned = reference.Run(e2e::FirstStart("pw") + c.before +
                                      Lines{"rotate", "texts " + reference.Path("after.txt"),
                                            "shot " + reference.Path("after.png")});
    ASSERT_EQ(turned.exitCode, 0) << turned.errors;
    const auto texts = e2e::DrawnTexts(locked.Path("after.txt"));
    const auto expected = e2e::DrawnTexts(reference.Path("after.txt"));
    EXPECT_THAT(locked.Texts("after.txt"), Contains(c.header));
    ASSERT_EQ(texts.size(), expected.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].text, expected[i].text);
        EXPECT_EQ(texts[i].left, expected[i].left) << texts[i].text;
        EXPECT_EQ(texts[i].top, expected[i].top) << texts[i].text;
    }
    int width = 0, height = 0, refWidth = 0, refHeight = 0;
    std::vector<unsigned char> pixels, refPixels;
    ASSERT_TRUE(testkit::ReadPng(locked.Path("after.png"), &width, &height, &pixels));
    ASSERT_TRUE(testkit::ReadPng(reference.Path("after.png"), &refWidth, &refHeight, &refPixels));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(width, refWidth);
    EXPECT_EQ(height, refHeight);
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size() && i < refPixels.size(); ++i)
        differing += pixels[i] != refPixels[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
}

const Lines kTyping = {"key right-soft", "tap-text New folder", "type Half"};
const Lines kAway = {"away", "return"};
const Lines kIdle = {"wait 61"};
const Lines kCardList = {"tap-text Samples", "expect Gym locker"};
const Lines kCardView = {"tap-text Samples", "expect Gym locker", "key enter", "expect Lock"};

INSTANTIATE_TEST_SUITE_P(
    Screens, TurnedWhileLocked,
    ::testing::Values(TurnCase{"FolderListAwayWhileNaming", kTyping, kAway, "Folders"},
                      TurnCase{"FolderListIdleWhileNaming", kTyping, kIdle, "Folders"},
                      TurnCase{"FolderListAway", {"key down", "key down"}, kAway, "Folders"},
                      TurnCase{"FolderListIdle", {}, kIdle, "Folders"},
                      TurnCase{"CardList", kCardList, kAway, "Samples"},
                      TurnCase{"CardView", kCardView, kIdle, "Location"}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

}  // namespace
