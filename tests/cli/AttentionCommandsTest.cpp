// zafora-cli code and health: the one-time code of a card's seed at the
// device's time, the Attention report for scripts, and their usage errors.
#include <cstdlib>

#include "CliFixture.h"

using namespace clitest;

namespace {

// A password that the health command judges strong; it sits on two cards below, so the only
// finding it causes there is the reuse, and alone it causes none.
const char* const kStrong = "vT7#qLp9$wZ2!mKxR4";
// The RFC 6238 SHA-1 seed ("12345678901234567890"), eight digits.
const char* const kRfcSeed =
    "otpauth://totp/Shop:anna?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&digits=8";

// The device's clock set as the program takes it (the fixture's device
// lives in Europe/Berlin), for the length of a test.
class DeviceTime {
public:
    // The third argument of setenv replaces any value a previous DeviceTime left; the destructor
    // removes the variable again, so a later test or a later DeviceTime never inherits this clock.
    explicit DeviceTime(const char* local) { setenv("ZAFORA_START_TIME", local, 1); }
    ~DeviceTime() { unsetenv("ZAFORA_START_TIME"); }
};

// A safe whose cards each show one reason, made the way users make them.
void MakeCards(const Device& device) {
    // Three empty folders with no icon; the commands below fill them, and the expected health text
    // lists findings in this folder order.
    device.MakeSafe(u"pw", {{u"Docs", 0, {}}, {u"Web", 0, {}}, {u"Bank", 0, {}}});
    // Each command plants one finding: the passport expires soon, the license has expired, Shop's
    // password is poor, Forum and Blog share one password, Savings has a trivial PIN, and Forum
    // gets a one-time code seed next to its password.
    const std::vector<std::vector<std::string>> adds = {
        {"add", "Docs", "Passport info", "--field", "Type=Passport", "--field",
         "Expires=2026-12-23"},
        {"add", "Docs", "Driver's license", "--field", "Number=D1", "--field",
         "Expires=2026-11-30"},
        {"add", "Web", "Web site", "--field", "Site=Shop", "--field", "Password=password1"},
        {"add", "Web", "Web site", "--field", "Site=Forum", "--field", "Login=anna", "--field",
         std::string("Password=") + kStrong},
        {"add", "Bank", "Password", "--field", "System=Blog", "--field",
         std::string("Password=") + kStrong},
        {"add", "Bank", "Bank account", "--field", "Bank=Savings", "--field", "PIN=1234"},
        {"edit", "Web", "Forum", "--add-field", std::string("otp:Code=") + kRfcSeed},
    };
    // Every step must succeed, or the expected report would be wrong; args[2] names the template,
    // or the card for edit, so a failure shows which step broke.
    for (const auto& args : adds) {
        const CliRun run = device.Run(args);
        ASSERT_EQ(run.code, 0) << args[2] << ": " << run.err;
    }
}

}  // namespace

// Exit code 10 means the report found something; nothing found gives 0, as the next test shows.
TEST(CliHealth, ReportsEachReasonAndExits10) {
    Device device;
    MakeCards(device);
    // This device day lies 13 days after D1's expiry and 10 days before the passport's, which
    // gives the two day counts in the expected text.
    const DeviceTime time("2026-12-13T09:00:00");
    const CliRun run = device.Run({"health"});
    EXPECT_EQ(run.code, 10) << run.err;
    // The folders' order; the reuse group together at its first card.
    const std::string expected =
        "Bank\tBlog\tPassword\tpassword used on 2 cards (group 1)\n"
        "Web\tForum\tPassword\tpassword used on 2 cards (group 1)\n"
        "Bank\tSavings\tPIN\ttrivial PIN\n"
        "Docs\tD1\tExpires\texpired on 2026-11-30, 13 days ago\n"
        "Docs\tPassport\tExpires\texpires on 2026-12-23, in 10 days\n"
        "Web\tForum\tPassword\tpassword and one-time code seed of one login in one card\n"
        "Web\tShop\tPassword\tpoor password (";
    // Only the start is compared because the Shop line ends in a strength estimate whose bit count
    // this test does not fix; the next check covers its closing text.
    EXPECT_EQ(run.out.substr(0, expected.size()), expected);
    EXPECT_EQ(run.out.substr(run.out.size() - 7), " bits)\n");
    // No secret value is printed.
    EXPECT_EQ(run.out.find(kStrong), std::string::npos);
    // Neither the reused password nor the poor one may appear anywhere in the report.
    EXPECT_EQ(run.out.find("password1"), std::string::npos);

    // With a window of 0 days, only dates already passed are reported, so the expired license
    // stays, with days -13, and the coming passport drops out.
    const CliRun json = device.Run({"health", "--json", "--days", "0"});
    EXPECT_EQ(json.code, 10);
    EXPECT_NE(json.out.find("{\"reason\":\"expired\",\"folder\":\"Docs\",\"card\":\"D1\","
                            "\"field\":\"Expires\",\"date\":\"2026-11-30\",\"days\":-13}"),
              std::string::npos)
        << json.out;
    // The window of 0 days leaves out the passport of next week.
    EXPECT_EQ(json.out.find("Passport"), std::string::npos);
    // The reuse group carries the same number in JSON as in the text.
    EXPECT_NE(json.out.find("\"reason\":\"reused_password\",\"folder\":\"Bank\",\"card\":\"Blog\","
                            "\"field\":\"Password\",\"group\":1}"),
              std::string::npos);
}

// One strong password and nothing else: no finding, so exit 0, no text at all, and an empty
// findings array in JSON.
TEST(CliHealth, NothingToReportExits0) {
    Device device;
    device.MakeSafe(u"pw", {{u"Web", 0, {}}});
    ASSERT_EQ(device
                  .Run({"add", "Web", "Web site", "--field", "Site=Shop", "--field",
                        std::string("Password=") + kStrong})
                  .code,
              0);
    const CliRun text = device.Run({"health"});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out, "");
    const CliRun json = device.Run({"health", "--json"});
    EXPECT_EQ(json.code, 0);
    EXPECT_EQ(json.out, "{\"findings\":[]}\n");
}

TEST(CliCode, PrintsTheCodeAtTheDevicesTime) {
    Device device;
    MakeCards(device);
    {
        // 2005-03-18 01:58:29 UTC, one of the RFC's times.
        const DeviceTime time("2005-03-18T02:58:29");
        // With no --field, the code comes from the card's one-time code field; the expected code
        // is the RFC's eight-digit value for this moment.
        const CliRun plain = device.Run({"code", "Web", "Forum"});
        EXPECT_EQ(plain.code, 0) << plain.err;
        EXPECT_EQ(plain.out, "07081804\n");
        // Folder, card and field names match regardless of case; 29 seconds into a 30-second
        // period leaves 1 second, hence seconds_left 1.
        const CliRun json = device.Run({"code", "web", "forum", "--field", "code", "--json"});
        EXPECT_EQ(json.code, 0) << json.err;
        EXPECT_EQ(json.out,
                  "{\"code\":\"07081804\",\"seconds_left\":1,\"period\":30,\"digits\":8}\n");
    }
    // The local time is one hour ahead of the UTC time in the comment, as the device's time zone
    // is in winter.
    const DeviceTime later("2009-02-14T00:31:30");  // 2009-02-13 23:31:30 UTC
    EXPECT_EQ(device.Run({"code", "Web", "Forum"}).out, "89005924\n");
}

TEST(CliCode, UsageErrorsExit64AndChangeNothing) {
    Device device;
    MakeCards(device);
    const auto files = device.Files();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Each says is a piece of text the error must contain; --days is an option of health only and
    // --field of code only, so each is refused by the other command.
    const std::vector<Case> cases = {
        {{"code", "Web"}, "wrong number of operands"},
        {{"code", "Web", "Forum", "1", "2"}, "wrong number of operands"},
        {{"code", "Web", "Shop"}, "has no one-time code field"},
        {{"code", "Web", "Forum", "--field", "Password"}, "holds no one-time code seed"},
        {{"code", "Web", "Forum", "--field", "Nope"}, "Nope"},
        {{"code", "Nowhere", "Forum"}, "Nowhere"},
        {{"code", "Web", "Forum", "--days", "3"}, "--days"},
        {{"code", "Web", "Forum", "--field"}, "--field"},
        {{"health", "extra"}, "wrong number of operands"},
        {{"health", "--days", "-1"}, "--days is 0 to"},
        {{"health", "--days", "4000"}, "--days is 0 to"},
        {{"health", "--days", "soon"}, "--days"},
        {{"health", "--field", "x"}, "--field"},
    };
    // The last argument tells the cases apart in a failure, as several share their first ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliRun run = device.Run(c.args);
        EXPECT_EQ(run.code, 64);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // No usage error may touch the safe's files.
    EXPECT_EQ(device.Files(), files);
}
