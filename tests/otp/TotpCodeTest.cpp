// Codes of time-based seeds: the published test vectors of the three
// hashes, the step from one period to the next, and the seconds left.
#include <gtest/gtest.h>

#include "otp/TotpCode.h"
#include "tests/otp/OtpTestKit.h"

namespace otp {
namespace {

using testkit::Base32;
using testkit::Widen;

// Turns raw secret bytes and parameters into an otpauth link and parses it, so codes are computed
// from seeds made the way users' seeds are. A parse failure is reported without stopping the test,
// and the unfilled seed is still returned.
TotpSeed SeedFor(std::string_view secret, std::string_view algorithm, int digits, int period) {
    const std::string link =
        "otpauth://totp/Test?secret=" + Base32(secret) + "&algorithm=" + std::string(algorithm) +
        "&digits=" + std::to_string(digits) + "&period=" + std::to_string(period);
    TotpSeed seed;
    EXPECT_EQ(TotpSeed::Parse(Widen(link), seed), SeedProblem::kNone) << link;
    return seed;
}

// The reference seeds: ASCII digits repeated to the hash's own length.
constexpr std::string_view kSeed20 = "12345678901234567890";
constexpr std::string_view kSeed32 = "12345678901234567890123456789012";
constexpr std::string_view kSeed64 =
    "1234567890123456789012345678901234567890123456789012345678901234";

// 8-digit codes at 30-second steps for one key per hash. The last time, 20000000000, exceeds 2^32
// = 4294967296 seconds, so that row fails if the time is cut to 32 bits.
TEST(TotpCodeTest, ReferenceVectorsOfAllThreeHashes) {
    struct Case {
        int64_t time;
        const char* sha1;
        const char* sha256;
        const char* sha512;
    };
    static constexpr Case kCases[] = {
        {59, "94287082", "46119246", "90693936"},
        {1111111109, "07081804", "68084774", "25091201"},
        {1111111111, "14050471", "67062674", "99943326"},
        {1234567890, "89005924", "91819424", "93441116"},
        {2000000000, "69279037", "90698825", "38618901"},
        {20000000000, "65353130", "77737706", "47863826"},
    };
    const TotpSeed sha1 = SeedFor(kSeed20, "SHA1", 8, 30);
    const TotpSeed sha256 = SeedFor(kSeed32, "SHA256", 8, 30);
    const TotpSeed sha512 = SeedFor(kSeed64, "SHA512", 8, 30);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(ComputeTotp(sha1, c.time).Text(), c.sha1);
        EXPECT_EQ(ComputeTotp(sha256, c.time).Text(), c.sha256);
        EXPECT_EQ(ComputeTotp(sha512, c.time).Text(), c.sha512);
    }
}

// Fewer digits keep the low digits of the 8-digit value 07081804: six give 081804 with its leading
// zero, seven give 7081804.
TEST(TotpCodeTest, ShorterCodesAreTheLowDigitsWithLeadingZerosKept) {
    const TotpSeed six = SeedFor(kSeed20, "SHA1", 6, 30);
    const TotpSeed seven = SeedFor(kSeed20, "SHA1", 7, 30);
    EXPECT_EQ(ComputeTotp(six, 1111111109).Text(), "081804");
    EXPECT_EQ(ComputeTotp(seven, 1111111109).Text(), "7081804");
    const TotpCode code = ComputeTotp(six, 1111111109);
    EXPECT_EQ(code.Text16(), u"081804");
    // The text is null-terminated right after the last digit, at index 6 for a six-digit code.
    EXPECT_EQ(code.text[6], '\0');
}

// With a 30-second period, 30 and 59 both fall in counter 1 and 60 and 89 both in counter 2, so
// equal texts inside a counter and a change at 60 pin the boundary; the seconds left are 30 − 59 %
// 30 = 1 and 30 − 60 % 30 = 30.
TEST(TotpCodeTest, CodeChangesExactlyAtThePeriodsEdge) {
    const TotpSeed seed = SeedFor(kSeed20, "SHA1", 8, 30);
    // Second 59 ends the period that began at 30; second 60 starts the next.
    const TotpCode last = ComputeTotp(seed, 59);
    const TotpCode next = ComputeTotp(seed, 60);
    EXPECT_EQ(ComputeTotp(seed, 30).Text(), last.Text());
    EXPECT_NE(next.Text(), last.Text());
    EXPECT_EQ(ComputeTotp(seed, 89).Text(), next.Text());
    EXPECT_EQ(last.secondsLeft, 1u);
    EXPECT_EQ(next.secondsLeft, 30u);
}

// Each row follows period − time % period: at 29 of 30 one second is left, at 30 a full 30.
// 20000000000 % 7 is 1, so 6 remain; a negative time counts as the start of the first period, and
// a period of 0 gives 0.
TEST(TotpCodeTest, SecondsLeftCountDownToTheNextPeriod) {
    struct Case {
        uint32_t period;
        int64_t time;
        uint32_t left;
    };
    static constexpr Case kCases[] = {
        {30, 0, 30},   {30, 1, 29},   {30, 29, 1},     {30, 30, 30},
        {1, 12345, 1}, {300, 299, 1}, {300, 600, 300}, {7, 20000000000, 7 - 20000000000 % 7},
        {30, -5, 30},  {0, 100, 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(SecondsLeft(c.period, c.time), c.left) << c.period << " " << c.time;
}

// Every negative time, down to INT64_MIN, gives the same code as time 0.
TEST(TotpCodeTest, TimesBefore1970GiveTheFirstPeriodsCode) {
    const TotpSeed seed = SeedFor(kSeed20, "SHA1", 8, 30);
    EXPECT_EQ(ComputeTotp(seed, -1).Text(), ComputeTotp(seed, 0).Text());
    EXPECT_EQ(ComputeTotp(seed, INT64_MIN).Text(), ComputeTotp(seed, 0).Text());
}

// A default seed has no secret, so the code comes back with 0 digits and empty text.
TEST(TotpCodeTest, SeedWithoutSecretGivesNoCode) {
    const TotpSeed empty;
    const TotpCode code = ComputeTotp(empty, 59);
    EXPECT_EQ(code.digits, 0);
    EXPECT_EQ(code.Text(), "");
}

}  // namespace
}  // namespace otp
