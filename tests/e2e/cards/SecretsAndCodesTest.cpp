// Secrets out of sight and one-time codes on the card view, driven headless
// as a user would: masked values, Show and the * key, Copy of a hidden
// value, "Hide this value" / "Show this value always", Generate by a
// field's own rule, a one-time code field (its code at the device's UTC
// time, the next code one period later, Copy), seeds refused with their
// reason, and what a locked program still holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using Lines = std::vector<std::string>;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

namespace {

const std::string kMask = "\u2022\u2022\u2022\u2022\u2022\u2022";
// A hidden secret's row: the mask, then when the secret last changed.
const std::string kMaskedSince = kMask + " \u00b7 changed ";

// RFC 6238's SHA-1 seed ("12345678901234567890") in base32. Its 6-digit
// codes, from oathtool --totp: 005924 from 2009-02-13 23:31:30 UTC (a
// period starts there), 590587 from 23:32:00.
const std::string kSeed = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
const std::map<std::string, std::string> kAtPeriodStart = {
    {"ZAFORA_START_TIME", "2009-02-13T23:31:30"}, {"ZAFORA_TIMEZONE", "UTC"}};

const Lines kOfficeComputer = {"tap-text Samples", "tap-text Office computer", "expect amorgan"};
const Lines kGymLocker = {"tap-text Samples", "tap-text Gym locker", "expect Location"};

// The text drawn right below `name` among the screen's texts.
std::string After(const std::vector<std::string>& texts, const std::string& name) {
    const auto at = std::find(texts.begin(), texts.end(), name);
    return at == texts.end() || at + 1 == texts.end() ? "" : *(at + 1);
}

// A one-time code field "Code2" with kSeed after the Gym locker's first row.
Lines AddCodeField() {
    return {"key right-soft", "tap-text Add Field", "tap-text One-time code", "key ctrl-a",
            "type Code2",     "key enter",          "type " + kSeed,          "key enter"};
}

TEST(Secrets, AreMaskedUntilShownCopiedAsTheyAreAndMaskedAgainOnReturn) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    auto look = [&](const std::string& name) { return "texts " + device.Path(name + ".txt"); };
    const auto run =
        device.Run(e2e::Login("pw") + kOfficeComputer +
                   Lines{look("masked"), "key down", "key down", "key right-soft", look("menu"),
                         "tap-text Copy", "clipboard 73915",
                         // Show from the menu, Hide with the key.
                         "key right-soft", "tap-text Show", look("shown"), "key *", look("hidden"),
                         // Shown again, then the card left and opened again.
                         "key *", "expect 73915", "key left-soft", "expect Gym locker",
                         "tap-text Office computer", "expect amorgan", look("reopened")});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto masked = device.Texts("masked.txt");
    EXPECT_THAT(After(masked, "Password"), testing::StartsWith(kMaskedSince));
    EXPECT_THAT(masked, Not(Contains(HasSubstr("73915"))));
    EXPECT_THAT(device.Texts("menu.txt"), Contains("Show"));
    EXPECT_THAT(device.Texts("menu.txt"), Not(Contains("Hide")));
    EXPECT_EQ(After(device.Texts("shown.txt"), "Password"), "73915");
    EXPECT_THAT(After(device.Texts("hidden.txt"), "Password"), testing::StartsWith(kMaskedSince));
    EXPECT_THAT(After(device.Texts("reopened.txt"), "Password"), testing::StartsWith(kMaskedSince));
}

// A hidden secret tells the day its value last changed, in the device's
// time zone: the samples' day, then the day of an edit; the other secret of
// the card keeps its day.
TEST(Secrets, TellWhenTheyLastChanged) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw"), {}, kAtPeriodStart).exitCode, 0);
    const std::map<std::string, std::string> later = {{"ZAFORA_START_TIME", "2026-12-03T23:30:00"},
                                                      {"ZAFORA_TIMEZONE", "Europe/Berlin"}};
    auto look = [&](const std::string& name) { return "texts " + device.Path(name + ".txt"); };
    const auto run =
        device.Run(e2e::Login("pw") + kOfficeComputer +
                       Lines{look("before"), "key down", "key down", "key enter", "key ctrl-a",
                             "type 5k2!x", "key enter", "key left-soft", "expect Gym locker",
                             "tap-text Office computer", "expect amorgan", look("after")},
                   {}, later);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The samples were made at 23:31 UTC on 13 Feb: the 14th in Berlin.
    EXPECT_EQ(After(device.Texts("before.txt"), "Password"), kMaskedSince + "2/14/2009");
    // The start time is read in the device's zone.
    EXPECT_EQ(After(device.Texts("after.txt"), "Password"), kMaskedSince + "12/3/2026");
}

// "Hide this value" turns a plain value into a secret (masked in the card,
// its title and the card list); "Show this value always" shows a secret
// for good. Both are stored.
TEST(Secrets, HideThisValueAndShowThisValueAlwaysAreStored) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    auto look = [&](const std::string& name) { return "texts " + device.Path(name + ".txt"); };
    const auto run = device.Run(
        e2e::Login("pw") + kGymLocker +
        Lines{// The lock's name hidden: the editor still shows it while editing.
              "key enter", "key right-soft", look("plain-menu"), "tap-text Hide this value",
              "expect Gym locker", "key enter", look("hidden"), "key left-soft", look("list"),
              // The PIN ("Code", third row) shown always.
              // Opened again, the empty Location is gone: the PIN is the second row.
              "key enter", "key down", "key enter", "expect 2468", "key right-soft",
              look("secret-menu"), "tap-text Show this value always", "key enter"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Texts("plain-menu.txt"), Not(Contains("Show this value always")));
    EXPECT_THAT(device.Texts("secret-menu.txt"), Not(Contains("Hide this value")));
    const auto hidden = device.Texts("hidden.txt");
    EXPECT_THAT(After(hidden, "Lock"), testing::StartsWith(kMaskedSince));
    EXPECT_THAT(hidden, Not(Contains(HasSubstr("Gym locker"))));
    const auto list = device.Texts("list.txt");
    EXPECT_THAT(list, Contains(kMask));
    EXPECT_THAT(list, Not(Contains("Gym locker")));
    // After a restart: the lock still hidden, the PIN in clear.
    const auto again =
        device.Run(e2e::Login("pw") + Lines{"tap-text Samples", "tap-text " + kMask, "expect Code",
                                            "texts " + device.Path("again.txt")});
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    const auto card = device.Texts("again.txt");
    EXPECT_THAT(After(card, "Lock"), testing::StartsWith(kMaskedSince));
    EXPECT_EQ(After(card, "Code"), "2468");
}

// Generate on a field whose template gave it a rule makes that kind of
// value at once; "Generator..." still opens the screen on that rule.
TEST(Secrets, GenerateUsesTheFieldsOwnRule) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    auto look = [&](const std::string& name) { return "texts " + device.Path(name + ".txt"); };
    const auto run = device.Run(
        e2e::Login("pw") + kGymLocker +
            // The combination lock's code: a PIN of 4 digits.
            Lines{"key down", "key down", "key enter", "key right-soft", "tap-text Generate",
                  "key *", look("pin"), "key left-soft", "tap-text Office computer",
                  "expect amorgan"} +
            // The password: 20 characters of every class; then the screen.
            Lines{"key down", "key down", "key enter", "key right-soft", "tap-text Generate",
                  "key *", "key enter", "key right-soft", "tap-text Generator...",
                  "expect Strength", look("screen"), "key back", "key enter", look("password")},
        {}, {{"ZAFORA_SCREEN", "640x480"}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string pin = After(device.Texts("pin.txt"), "Code");
    EXPECT_EQ(pin.size(), 4u) << pin;
    EXPECT_EQ(pin.find_first_not_of("0123456789"), std::string::npos) << pin;
    EXPECT_NE(pin, "2468");
    const auto screen = device.Texts("screen.txt");
    EXPECT_THAT(screen, Contains("Kind: Characters"));
    EXPECT_THAT(screen, Contains("Length: 20"));
    EXPECT_THAT(screen, Contains("Symbols: on"));
    const std::string password = After(device.Texts("password.txt"), "Password");
    ASSERT_EQ(password.size(), 20u) << password;
    auto has = [&](const char* set) { return password.find_first_of(set) != std::string::npos; };
    EXPECT_TRUE(has("abcdefghijklmnopqrstuvwxyz")) << password;
    EXPECT_TRUE(has("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) << password;
    EXPECT_TRUE(has("0123456789")) << password;
    EXPECT_TRUE(has("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~")) << password;
}

// The code at the device's UTC time in large digits with the seconds left,
// the next one a period later, Copy takes the code (not the seed), and the
// seed is stored as a link that the editor shows.
TEST(OneTimeCodes, FollowTheDeviceClockAndCopyTheCode) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw"), {}, kAtPeriodStart).exitCode, 0);
    auto look = [&](const std::string& name) { return "texts " + device.Path(name + ".txt"); };
    const auto run =
        device.Run(e2e::Login("pw") + kGymLocker + AddCodeField() +
                       Lines{look("first"), "key right-soft", "tap-text Copy", "clipboard 005924",
                             "wait 20", look("later"), "wait 10", look("next"), "key right-soft",
                             "tap-text Copy", "clipboard 590587"},
                   {}, kAtPeriodStart);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto first = device.Texts("first.txt");
    EXPECT_THAT(first, Contains("005 924"));
    EXPECT_THAT(first, Contains("30 s"));
    EXPECT_THAT(first, Not(Contains(HasSubstr(kSeed))));
    EXPECT_THAT(device.Texts("later.txt"), Contains("10 s"));
    EXPECT_THAT(device.Texts("next.txt"), Contains("590 587"));
    // A later start: the field is a seed; its editor holds the link.
    const auto again =
        device.Run(e2e::Login("pw") + kGymLocker +
                       Lines{"expect 005 924", "key down", "key enter", "key right-soft",
                             look("menu"), "key back", "key ctrl-a", "key ctrl-c",
                             "clipboard otpauth://totp/?secret=" + kSeed +
                                 "&algorithm=SHA1&digits=6&period=30"},
                   {}, kAtPeriodStart);
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    // Neither generated nor hidden: a seed is always a seed.
    const auto menu = device.Texts("menu.txt");
    EXPECT_THAT(menu, Not(Contains("Generate")));
    EXPECT_THAT(menu, Not(Contains("Hide this value")));
}

// A link longer than the editor's usual 128 characters (a 64-byte SHA-512
// secret with an issuer and an account) is taken whole, and edited whole
// again: cut, it would have given another seed or none.
TEST(OneTimeCodes, ALongLinkIsTakenAndEditedWhole) {
    // RFC 6238's SHA-512 seed; oathtool --totp=sha512 -d 8 gives 93441116
    // at 2009-02-13 23:31:30 UTC.
    const std::string secret =
        "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"
        "GEZDGNBVGY3TQOJQGEZDGNA";
    const std::string typed =
        "otpauth://totp/Example%20Bank:alex.morgan@example.com?secret=" + secret +
        "&issuer=Example%20Bank&algorithm=SHA512&digits=8&period=30";
    const std::string stored =
        "otpauth://totp/Example%20Bank:alex.morgan%40example.com?secret=" + secret +
        "&issuer=Example%20Bank&algorithm=SHA512&digits=8&period=30";
    ASSERT_GT(typed.size(), 128u);
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw"), {}, kAtPeriodStart).exitCode, 0);
    const auto run = device.Run(
        e2e::Login("pw") + kGymLocker +
            Lines{"key right-soft", "tap-text Add Field", "tap-text One-time code", "key ctrl-a",
                  "type Bank", "key enter", "type " + typed, "key enter", "expect 9344 1116",
                  "key enter", "key ctrl-a", "key ctrl-c", "clipboard " + stored},
        {}, kAtPeriodStart);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
}

// Keys only on the smallest Smartphone: a code of 8 digits is drawn whole
// beside its seconds (the digits shrink to fit rather than being cut).
TEST(OneTimeCodes, AnEightDigitCodeIsSeenWholeOnTheSmallestScreen) {
    const std::map<std::string, std::string> phone = {{"ZAFORA_EDITION", "smartphone"},
                                                      {"ZAFORA_KEYBOARD", "0"},
                                                      {"ZAFORA_SCREEN", "176x220"},
                                                      {"ZAFORA_START_TIME", "2009-02-13T23:31:30"},
                                                      {"ZAFORA_TIMEZONE", "UTC"}};
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw"), {}, phone).exitCode, 0);
    // Samples is the third folder; One-time code the last entry of Add Field.
    const auto run = device.Run(
        e2e::Login("pw") + Lines{"key down", "key down", "key enter", "expect Gym locker",
                                 "key enter", "expect Location", "key right-soft", "key down",
                                 "key down", "key down", "key right", "key up", "key enter",
                                 "key ctrl-a", "type Bank", "key enter",
                                 "type otpauth://totp/B?secret=" + kSeed + "&digits=8", "key enter",
                                 "texts " + device.Path("code.txt")},
        {}, phone);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto texts = e2e::DrawnTexts(device.Path("code.txt"));
    // oathtool --totp -d 8 at 2009-02-13 23:31:30 UTC: 89005924.
    const e2e::DrawnText code = e2e::FindText(texts, "8900 5924");
    ASSERT_EQ(code.text, "8900 5924");
    const e2e::DrawnText seconds = e2e::FindText(texts, "30 s");
    ASSERT_EQ(seconds.text, "30 s");
    EXPECT_LE(code.extent.right, code.box.right);
    EXPECT_LE(code.extent.right, seconds.left);
}

// A seed the program cannot take is refused with its reason and the editor
// keeps what was typed; a counter-based link is kept as plain text.
TEST(OneTimeCodes, RefusedSeedsKeepTheTypedTextAndSayWhy) {
    struct Refusal {
        std::string typed;
        std::string reason;
    };
    const Refusal kRefusals[] = {
        {"otpauth://totp/a?secret=GEZDGNBV", "too short"},
        {"otpauth://totp/a?secret=GEZ1GNBVGY3TQOJQ", "not base32"},
        {"otpauth://totp/a?secret=" + kSeed + "&digits=9", "6, 7 or 8 digits"},
        {"otpauth://totp/a?secret=" + kSeed + "&algorithm=MD5", "unknown hash"},
        {"otpauth://totp/a?issuer=x", "holds no secret"},
        {"otpauth:/totp/a?secret=" + kSeed, "cannot be read"},
    };
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    Lines script =
        e2e::Login("pw") + kGymLocker +
        Lines{"key right-soft", "tap-text Add Field", "tap-text One-time code", "key enter"};
    for (const Refusal& r : kRefusals)
        script = script + Lines{"key ctrl-a",         "type " + r.typed, "key enter",
                                "expect " + r.reason, "key left-soft",   "expect " + r.typed};
    script = script + Lines{"key ctrl-a",    "type otpauth://hotp/a?secret=" + kSeed + "&counter=3",
                            "key enter",     "expect kept as text",
                            "key left-soft", "texts " + device.Path("text.txt")};
    const auto run = device.Run(script, {}, {{"ZAFORA_SCREEN", "640x480"}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Shown in clear (cut to the row's width).
    EXPECT_THAT(After(device.Texts("text.txt"), "New field"),
                testing::StartsWith("otpauth://hotp/a?secret=GEZ"));
}

// The lock takes a shown secret and a shown code out of memory; after the
// unlock the secret is masked again and the code is back. The code field
// is added in a run of its own: the run that locks saves nothing first.
TEST(OneTimeCodes, ALockedProgramHoldsNoShownSecretNorCode) {
    Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw"), {}, kAtPeriodStart).exitCode, 0);
    ASSERT_EQ(
        device.Run(e2e::Login("pw") + kGymLocker + AddCodeField(), {}, kAtPeriodStart).exitCode, 0);
    // The codes' digits never appear in the script in clear: its own lines
    // are in memory too. Every code of the minutes the run spans.
    Lines lacks = {"memory-lacks-text " + e2e::Hex("2468")};
    for (const char* code : {"005924", "590587", "240500"}) {
        const std::string digits = code;
        lacks.push_back("memory-lacks-text " + e2e::Hex(digits));
        lacks.push_back("memory-lacks-text " +
                        e2e::Hex(digits.substr(0, 3) + " " + digits.substr(3)));
    }
    // A key at 15 s moves the idle lock to 23:32:45, well within the period
    // of 240500. The rows: Lock, Code2, Location, Code, Other.
    const auto run =
        device.Run(e2e::Login("pw") + kGymLocker +
                       Lines{"key down", "key down", "key down", "key *",
                             "memory-holds-text " + e2e::Hex("2468"),
                             "memory-holds-text " + e2e::Hex("005 924"), "wait 15", "key up",
                             "key down", "wait 61", "expect Enter the password",
                             // The code's timer ticks on behind the password screen.
                             "wait 2"} +
                       lacks + Lines{"type pw", "key enter", "texts " + device.Path("after.txt")},
                   {}, kAtPeriodStart);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto after = device.Texts("after.txt");
    EXPECT_EQ(After(after, "Code"), kMaskedSince + "2/13/2009");
    EXPECT_THAT(after, Contains("240 500"));
}

}  // namespace
