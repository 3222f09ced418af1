/*
 * Turns a stored TOTP link into the code to show, and checks a typed seed. CodeAt parses the link,
 * computes the code for a given UTC second and fills a ShownCode, wiping its earlier texts first.
 * CheckSeedEntry sorts typed text into a seed, plain text or a refusal with a string key. The
 * destructors wipe the strings that hold codes and links.
 */
#include "screens/cards/OneTimeCode.h"

#include "model/SeedValue.h"
#include "otp/TotpCode.h"
#include "platform/system/Clock.h"
#include "secure/Wipe.h"

namespace cards {

ShownCode::~ShownCode() {
    secure::WipeString(grouped);
    secure::WipeString(digits);
}

SeedEntry::~SeedEntry() {
    secure::WipeString(link);
}

int64_t DeviceUtcSeconds() {
    const int64_t ms = platform::DeviceUtcMillis();
    // Whole seconds towards the past, also before 1970.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

bool CodeAt(const std::u16string& link, int64_t utcSeconds, ShownCode* out) {
    otp::TotpSeed seed;
    // A link that fails to parse or has no secret returns false and leaves out untouched.
    if (otp::TotpSeed::Parse(link, seed) != otp::SeedProblem::kNone || !seed.HasSecret())
        return false;
    otp::TotpCode code = otp::ComputeTotp(seed, utcSeconds);
    // Zero digits marks a code that could not be computed.
    if (code.digits == 0)
        return false;
    secure::WipeString(out->digits);
    secure::WipeString(out->grouped);
    out->digits = code.Text16();
    // The larger half first: 3+3, 4+3, 4+4.
    const size_t split = (out->digits.size() + 1) / 2;
    // With 6 digits split is 3, so "123456" becomes "123 456"; with 7, split is 4.
    out->grouped = out->digits.substr(0, split) + u" " + out->digits.substr(split);
    out->secondsLeft = static_cast<int>(code.secondsLeft);
    // The code struct is wiped once its text has been copied out.
    secure::Wipe(&code, sizeof code);
    return true;
}

const char* SeedProblemKey(otp::SeedProblem problem) {
    using otp::SeedProblem;
    switch (problem) {
        case SeedProblem::kEmpty:
            return "IDS_SEED_EMPTY";
        case SeedProblem::kMalformedUri:
            return "IDS_SEED_MALFORMED";
        case SeedProblem::kBadLabel:
            return "IDS_SEED_BAD_LABEL";
        case SeedProblem::kNoSecret:
            return "IDS_SEED_NO_SECRET";
        case SeedProblem::kBadSecret:
            return "IDS_SEED_BAD_SECRET";
        case SeedProblem::kSecretTooShort:
            return "IDS_SEED_TOO_SHORT";
        case SeedProblem::kSecretTooLong:
            return "IDS_SEED_TOO_LONG";
        case SeedProblem::kBadAlgorithm:
            return "IDS_SEED_BAD_ALGORITHM";
        case SeedProblem::kBadDigits:
            return "IDS_SEED_BAD_DIGITS";
        case SeedProblem::kBadPeriod:
            return "IDS_SEED_BAD_PERIOD";
        case SeedProblem::kRepeatedParameter:
            return "IDS_SEED_REPEATED";
        case SeedProblem::kOutOfMemory:
            return "IDS_SEED_NO_MEMORY";
        case SeedProblem::kNone:
        // These two outcomes are not refusals, so they have no message key.
        case SeedProblem::kNotTimeBased:
            return nullptr;
    }
    // Reached only for a value outside the listed enumerators.
    return nullptr;
}

SeedEntry CheckSeedEntry(const std::u16string& typed) {
    SeedEntry entry;
    otp::TotpSeed seed;
    const otp::SeedProblem problem = otp::TotpSeed::Parse(typed, seed);
    // A seed is accepted only when it parses and CanonicalSeedLink can rewrite it; the rewritten
    // form is what link holds.
    if (problem == otp::SeedProblem::kNone && CanonicalSeedLink(typed, entry.link)) {
        entry.kind = SeedEntry::kSeed;
    } else if (problem == otp::SeedProblem::kNotTimeBased || problem == otp::SeedProblem::kEmpty) {
        // An emptied field is an empty text field, dropped when the card closes.
        entry.kind = SeedEntry::kText;
    } else {
        entry.kind = SeedEntry::kRefused;
        entry.reason = SeedProblemKey(problem);
        // A refusal without its own key falls back to the malformed message; this includes a clean
        // parse whose canonical rewrite failed.
        if (!entry.reason)
            entry.reason = "IDS_SEED_MALFORMED";
    }
    return entry;
}

}  // namespace cards
