// Reading seeds as users enter them: otpauth links and bare base32 secrets,
// and a clear reason for everything that is not taken.
#include <gtest/gtest.h>

#include "otp/TotpSeed.h"
#include "tests/otp/OtpTestKit.h"

namespace otp {
namespace {

using testkit::SecretHex;

// The ten bytes most accepted cases expect after decoding.
constexpr char kHello10[] = "48656c6c6f21deadbeef";  // JBSWY3DPEHPK3PXP: "Hello!" de ad be ef

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            out += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
    return out;
}

// Every field of the parsed seed is compared; the cases show the values a link leaves unset come
// back as SHA1, 6 digits, a 30-second period and empty issuer and account.
TEST(SeedParsingTest, AcceptedSeeds) {
    struct Case {
        std::u16string text;
        const char* secretHex;
        Hash hash;
        int digits;
        uint32_t period;
        std::u16string issuer;
        std::u16string account;
    };
    // In these cases the label's text before a colon becomes the issuer unless an issuer parameter
    // is given, and the text after it, with leading blanks dropped, becomes the account.
    const Case kCases[] = {
        // Links as sign-in pages write them.
        {u"otpauth://totp/Example:alice@google.com?secret=JBFHX9CSUMMI2IFV&issuer=Example",
         kHello10, Hash::kSha1, 6, 30, u"Example", u"alice@google.com"},
        {u"otpauth://totp/ACME%20Co:john?secret=JBFHX9CSUMMI2IFV&issuer=ACME%20Co"
         u"&algorithm=SHA256&digits=7&period=60",
         kHello10, Hash::kSha256, 7, 60, u"ACME Co", u"john"},
        {u"otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV&algorithm=SHA512&digits=8&period=300",
         kHello10, Hash::kSha512, 8, 300, u"", u"Bank"},
        // The label's colon escaped, blanks after it; the issuer's '+' is a space,
        // the label's stays.
        {u"otpauth://totp/Big%20Bank%3A%20%20bob?secret=JBFHX9CSUMMI2IFV", kHello10, Hash::kSha1, 6,
         30, u"Big Bank", u"bob"},
        {u"otpauth://totp/A+B?secret=JBFHX9CSUMMI2IFV&issuer=Big+Bank", kHello10, Hash::kSha1, 6,
         30, u"Big Bank", u"A+B"},
        // The issuer parameter wins over the label's prefix.
        {u"otpauth://totp/Old:bob?issuer=New&secret=JBFHX9CSUMMI2IFV", kHello10, Hash::kSha1, 6, 30,
         u"New", u"bob"},
        // Letter case of scheme, type, names and values; hash names with a hyphen.
        {u"OTPAUTH://TOTP/x?SECRET=jbakq3syrdoz7pza&Algorithm=sha-256&DIGITS=08&period=1", kHello10,
         Hash::kSha256, 8, 1, u"", u"x"},
        // UTF-8 escapes (two-, three- and four-byte) and raw non-ASCII text.
        {u"otpauth://totp/%D0%91%D0%B0%D0%BD%D0%BA:%E2%82%AC%F0%9F%94%91?secret=JBFHX9CSUMMI2IFV",
         kHello10, Hash::kSha1, 6, 30, u"Банк", u"€\U0001F511"},
        {u"otpauth://totp/Café:zoë?secret=JBFHX9CSUMMI2IFV", kHello10, Hash::kSha1, 6, 30, u"Café",
         u"zoë"},
        // No label at all; unknown parameters, empty items and a fragment ignored.
        {u"otpauth://totp?secret=JBFHX9CSUMMI2IFV", kHello10, Hash::kSha1, 6, 30, u"", u""},
        {u"otpauth://totp/?&secret=JBFHX9CSUMMI2IFV&&image=https%3A%2F%2Fx.png&counter=5#top",
         kHello10, Hash::kSha1, 6, 30, u"", u""},
        // A secret given with blanks (escaped or '+') and padding inside a link.
        {u"otpauth://totp/x?secret=JBSW%20Y3DP+EHPK+3PXP%3D%3D", kHello10, Hash::kSha1, 6, 30, u"",
         u"x"},
        // Surrounding blanks of the whole entry.
        {u"\n  otpauth://totp/x?secret=JBFHX9CSUMMI2IFV \t", kHello10, Hash::kSha1, 6, 30, u"",
         u"x"},
        // Bare secrets: either case, grouped with blanks, with or without padding.
        {u"JBFHX9CSUMMI2IFV", kHello10, Hash::kSha1, 6, 30, u"", u""},
        {u"jbsw y3dp ehpk 3pxp", kHello10, Hash::kSha1, 6, 30, u"", u""},
        {u"JBSW\u00A0Y3DP\tEHPK\r\n3PXP", kHello10, Hash::kSha1, 6, 30, u"", u""},
        {u"NBSWY3DPEB3W64TMMQ======", "68656c6c6f20776f726c64", Hash::kSha1, 6, 30, u"", u""},
        {u"nbswy3dpeb3w64tmmq", "68656c6c6f20776f726c64", Hash::kSha1, 6, 30, u"", u""},
        {u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", "3132333435363738393031323334353637383930",
         Hash::kSha1, 6, 30, u"", u""},
    };
    // ASSERT on the parse result ends the test at the first case that does not parse, since the
    // field checks would then only read an empty seed.
    for (const Case& c : kCases) {
        SCOPED_TRACE(Utf8(c.text));
        TotpSeed seed;
        ASSERT_EQ(TotpSeed::Parse(c.text, seed), SeedProblem::kNone);
        EXPECT_EQ(SecretHex(seed), c.secretHex);
        EXPECT_EQ(seed.GetHash(), c.hash);
        EXPECT_EQ(seed.Digits(), c.digits);
        EXPECT_EQ(seed.Period(), c.period);
        EXPECT_EQ(seed.Issuer(), c.issuer);
        EXPECT_EQ(seed.Account(), c.account);
    }
}

// Each refused text must give its own SeedProblem and leave the fresh seed without a secret.
TEST(SeedParsingTest, RefusedSeedsNameTheirReason) {
    const std::u16string tooLong(416, u'A');  // 260 bytes
    struct Case {
        std::u16string text;
        SeedProblem problem;
    };
    // Base32 groups are 8 symbols for 5 bytes; whole bytes can only leave 2, 4, 5 or 7 symbols
    // past a group (1, 2, 3 or 4 bytes), so 1, 3 or 6 trailing symbols cannot be a real secret and
    // count as bad base32 rather than as too short.
    const Case kCases[] = {
        {u"", SeedProblem::kEmpty},
        {u" \t\n\u00A0", SeedProblem::kEmpty},
        // Counter-based seeds and other schemes' links are kept as text.
        {u"otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV&counter=1", SeedProblem::kNotTimeBased},
        {u"otpauth://HOTP/x?secret=JBFHX9CSUMMI2IFV", SeedProblem::kNotTimeBased},
        {u"otpauth://steam/x?secret=JBFHX9CSUMMI2IFV", SeedProblem::kNotTimeBased},
        {u"otpauth-migration://offline?data=CjEKCkhlbGxv", SeedProblem::kNotTimeBased},
        {u"https://example.com/otp?secret=JBFHX9CSUMMI2IFV", SeedProblem::kNotTimeBased},
        // Links that do not parse.
        {u"otpauth:totp/x?secret=JBFHX9CSUMMI2IFV", SeedProblem::kMalformedUri},
        {u"otpauth:///x?secret=JBFHX9CSUMMI2IFV", SeedProblem::kMalformedUri},
        {u"otpauth://to%74p/x?secret=JBFHX9CSUMMI2IFV", SeedProblem::kMalformedUri},
        {u"otpauth://totp/x%2?secret=JBFHX9CSUMMI2IFV", SeedProblem::kMalformedUri},
        {u"otpauth://totp/x%G0?secret=JBFHX9CSUMMI2IFV", SeedProblem::kMalformedUri},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=%", SeedProblem::kMalformedUri},
        // Labels and issuers that are not text.
        {u"otpauth://totp/a%FFb?secret=JBFHX9CSUMMI2IFV", SeedProblem::kBadLabel},
        {u"otpauth://totp/a%C0%AFb?secret=JBFHX9CSUMMI2IFV", SeedProblem::kBadLabel},
        {u"otpauth://totp/a%ED%A0%80?secret=JBFHX9CSUMMI2IFV", SeedProblem::kBadLabel},
        {u"otpauth://totp/a%E2%82?secret=JBFHX9CSUMMI2IFV", SeedProblem::kBadLabel},
        {u"otpauth://totp/a%0Ab?secret=JBFHX9CSUMMI2IFV", SeedProblem::kBadLabel},
        {u"otpauth://totp/a%00?secret=JBFHX9CSUMMI2IFV", SeedProblem::kBadLabel},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&issuer=%07", SeedProblem::kBadLabel},
        {std::u16string(u"otpauth://totp/a") + char16_t(0xD800) + u"?secret=JBFHX9CSUMMI2IFV",
         SeedProblem::kBadLabel},
        // The secret missing, not base32, too short or too long.
        {u"otpauth://totp/x?issuer=A", SeedProblem::kNoSecret},
        {u"otpauth://totp/x?secret=&issuer=A", SeedProblem::kNoSecret},
        {u"otpauth://totp/x?secret=%20", SeedProblem::kNoSecret},
        {u"otpauth://totp/x?secret", SeedProblem::kNoSecret},
        {u"otpauth://totp/x?secret=JBRUF4RFHVWA9RB8", SeedProblem::kBadSecret},
        {u"otpauth://totp/x?secret=%FF%FE", SeedProblem::kBadSecret},
        {u"JBSW=Y3DPEHPK3PXP", SeedProblem::kBadSecret},
        {u"JBIQC4DYCQGB3JBMA", SeedProblem::kBadSecret},       // 17 symbols: 1 past a group
        {u"JBKQJ5NYGOYF5JEWMRB", SeedProblem::kBadSecret},     // 3 past a group
        {u"JBKQJ5NYGOYF5JEWMRBAAA", SeedProblem::kBadSecret},  // 6 past a group
        {u"========", SeedProblem::kBadSecret},
        {u"hello world!", SeedProblem::kBadSecret},
        {u"Code: 1234", SeedProblem::kBadSecret},
        {u"JBSW-Y3DP-EHPK-3PXP", SeedProblem::kBadSecret},
        {u"JBSWY3DPEHPK3PX", SeedProblem::kSecretTooShort},  // 9 bytes
        {u"otpauth://totp/x?secret=JBSWY3DP", SeedProblem::kSecretTooShort},
        {tooLong, SeedProblem::kSecretTooLong},
        {u"otpauth://totp/x?secret=" + tooLong, SeedProblem::kSecretTooLong},
        // Hash, digits and period outside what is made.
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=MD5", SeedProblem::kBadAlgorithm},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=", SeedProblem::kBadAlgorithm},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=SHA384", SeedProblem::kBadAlgorithm},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=5", SeedProblem::kBadDigits},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=9", SeedProblem::kBadDigits},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=", SeedProblem::kBadDigits},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=6a", SeedProblem::kBadDigits},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=-6", SeedProblem::kBadDigits},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=4294967302", SeedProblem::kBadDigits},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=0", SeedProblem::kBadPeriod},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=301", SeedProblem::kBadPeriod},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=30s", SeedProblem::kBadPeriod},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=4294967326", SeedProblem::kBadPeriod},
        // A parameter given twice is ambiguous.
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&secret=GEZDGNBVGY3TQOJQ",
         SeedProblem::kRepeatedParameter},
        {u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=6&Digits=8",
         SeedProblem::kRepeatedParameter},
    };
    // EXPECT rather than ASSERT, so every refused case is reported in a single run.
    for (const Case& c : kCases) {
        SCOPED_TRACE(Utf8(c.text));
        TotpSeed seed;
        EXPECT_EQ(TotpSeed::Parse(c.text, seed), c.problem);
        EXPECT_FALSE(seed.HasSecret());
    }
}

// 16 symbols carry 80 bits, 10 bytes; 410 symbols carry 2050 bits, 256 whole bytes with 2 bits
// over. Both must match the limits exactly, so neither bound is exclusive.
TEST(SeedParsingTest, SecretSizeLimitsAreInclusive) {
    TotpSeed seed;
    ASSERT_EQ(TotpSeed::Parse(std::u16string(16, u'A'), seed), SeedProblem::kNone);
    EXPECT_EQ(seed.SecretSize(), kMinSecretBytes);
    // The same seed is parsed into again; the larger secret replaces the smaller.
    ASSERT_EQ(TotpSeed::Parse(std::u16string(410, u'A'), seed), SeedProblem::kNone);
    EXPECT_EQ(seed.SecretSize(), kMaxSecretBytes);
}

// A refused parse into a seed that already holds values must leave all of them: the secret,
// digits, issuer and account all stay as the first link set them.
TEST(SeedParsingTest, RefusedTextLeavesTheSeedAsItWas) {
    TotpSeed seed;
    ASSERT_EQ(TotpSeed::Parse(u"otpauth://totp/Bank:bob?secret=JBFHX9CSUMMI2IFV&digits=8", seed),
              SeedProblem::kNone);
    // The second link differs from the first in every field checked below, so any value written
    // before the refusal would show.
    EXPECT_EQ(TotpSeed::Parse(u"otpauth://totp/Other:eve?secret=GEZDGNBVGY3TQOJQ&digits=9", seed),
              SeedProblem::kBadDigits);
    EXPECT_EQ(SecretHex(seed), kHello10);
    EXPECT_EQ(seed.Digits(), 8);
    EXPECT_EQ(seed.Issuer(), u"Bank");
    EXPECT_EQ(seed.Account(), u"bob");
}

}  // namespace
}  // namespace otp
