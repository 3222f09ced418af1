// One-time code seeds and dates as the imports store them: a TOTP column or
// login.totp that reads as a time-based seed becomes a seed field, anything
// else stays text as it was; an export of the earlier format gets its dates
// as yyyy-mm-dd and its seed links as seeds.
#include "CliFixture.h"
#include "model/Field.h"

using namespace clitest;

namespace {

using Field3 = std::tuple<uint16_t, std::u16string, std::u16string>;

const std::string kLongSecret(320, 'A');  // 200 bytes: a link past what a text field holds

// The TOTP field of the one card an import made; kind 0xFFFF when none.
Field3 TotpField(const Device& device) {
    for (const FolderContent& folder : device.Read(u"pw"))
        for (const CardContent& card : folder.cards)
            for (const Field3& field : card.fields)
                if (std::get<1>(field) == u"TOTP")
                    return field;
    return {0xFFFF, u"", u""};
}

std::u16string U(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace

TEST(SeedImport, TheTotpOfKeePassXcAndBitwardenBecomesASeedWhenItIsOne) {
    struct Case {
        std::string totp;
        uint16_t kind;
        std::string stored;  // as the safe gives the value back
    };
    const std::vector<Case> cases = {
        {"otpauth://totp/Shop:anna?secret=JBSWY3DPEHPK3PXP&issuer=Shop&digits=8", kFieldOtpSeed,
         "otpauth://totp/Shop:anna?secret=JBSWY3DPEHPK3PXP&issuer=Shop&algorithm=SHA1&digits=8&"
         "period=30"},
        {"JBSWY3DPEHPK3PXP", kFieldOtpSeed,
         "otpauth://totp/?secret=JBSWY3DPEHPK3PXP&algorithm=SHA1&digits=6&period=30"},
        {"otpauth://totp/x?secret=" + kLongSecret, kFieldOtpSeed,
         "otpauth://totp/x?secret=" + kLongSecret + "&algorithm=SHA1&digits=6&period=30"},
        // Counter-based, too short, out of bounds, another scheme: text as given.
        {"otpauth://hotp/x?secret=JBSWY3DPEHPK3PXP&counter=3", kFieldText,
         "otpauth://hotp/x?secret=JBSWY3DPEHPK3PXP&counter=3"},
        {"JBSWY3DP", kFieldText, "JBSWY3DP"},
        {"otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&digits=5", kFieldText,
         "otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&digits=5"},
        {"steam://JBSWY3DPEHPK3PXP", kFieldText, "steam://JBSWY3DPEHPK3PXP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totp);
        const Field3 expected{c.kind, u"TOTP", U(c.stored)};
        {
            Device device;
            device.MakeSafe(u"pw", {});
            const std::string file = device.WriteFile(
                "k.csv", "Group,Title,Username,Password,URL,Notes,TOTP\nRoot,Shop,anna,pw,,,\"" +
                             c.totp + "\"\n");
            const CliRun run = device.Run({"import", "--format", "keepassxc-csv", file});
            ASSERT_EQ(run.code, 0) << run.err;
            EXPECT_EQ(TotpField(device), expected);
        }
        Device device;
        device.MakeSafe(u"pw", {});
        const std::string file =
            device.WriteFile("b.json", R"({"encrypted": false, "items": [{"type": 1, "name": "Shop",
                           "login": {"username": "anna", "totp": ")" +
                                           c.totp + R"("}}]})");
        const CliRun run = device.Run({"import", "--format", "bitwarden-json", file});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(TotpField(device), expected);
    }
}

TEST(SeedImport, AnEarlierExportGetsDatesAndSeedsOfTheCurrentFormat) {
    Device device;
    device.MakeSafe(u"pw", {});
    const std::string file = device.WriteFile("old.json", R"({"format": "zafora", "version": 1,
      "folders": [{"name": "F", "icon": 0, "cards": [{"icon": 0, "note": "", "fields": [
        {"kind": "date", "name": "Expires", "value": "3/5/2026"},
        {"kind": "date", "name": "Issued", "value": "someday"},
        {"kind": "date", "name": "Empty", "value": ""},
        {"kind": "text", "name": "TOTP", "value": "JBSWY3DPEHPK3PXP"},
        {"kind": "text", "name": "Code", "value": "JBSWY3DPEHPK3PXP"},
        {"kind": "text", "name": "Link", "value": "otpauth://totp/x?secret=JBSWY3DPEHPK3PXP"},
        {"kind": "text", "name": "Web", "value": "https://example.org"}]}]}]})");
    const CliRun run = device.Run({"import", "--format", "json", file});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto folders = device.Read(u"pw");
    ASSERT_EQ(folders.size(), 1u);
    ASSERT_EQ(folders[0].cards.size(), 1u);
    EXPECT_EQ(folders[0].cards[0].fields,
              (std::vector<Field3>{
                  {kFieldDate, u"Expires", u"2026-03-05"},
                  {kFieldText, u"Issued", u"someday"},
                  {kFieldDate, u"Empty", u""},
                  {kFieldOtpSeed, u"TOTP",
                   u"otpauth://totp/?secret=JBSWY3DPEHPK3PXP&algorithm=SHA1&digits=6&period=30"},
                  {kFieldText, u"Code", u"JBSWY3DPEHPK3PXP"},
                  {kFieldOtpSeed, u"Link",
                   u"otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&algorithm=SHA1&digits=6&period=30"},
                  {kFieldText, u"Web", u"https://example.org"}}));
}
