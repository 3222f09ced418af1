/*
 * Trims blanks, sends link-shaped text to the otpauth parser and anything else to the base32
 * decoder, and moves the gathered parts into the seed only when parsing reports no problem.
 */
#include "otp/TotpSeed.h"

#include <utility>

#include "otp/Base32.h"
#include "otp/OtpauthLink.h"
#include "otp/Text.h"

namespace otp {

SeedProblem TotpSeed::Parse(std::u16string_view text, TotpSeed& seed) {
    text = TrimBlanks(text);
    if (text.empty())
        return SeedProblem::kEmpty;
    Parts parts;
    const SeedProblem problem = LooksLikeLink(text) ? ParseOtpauthLink(text, parts)
                                                    : DecodeBase32Secret(text, parts.secret);
    if (problem == SeedProblem::kNone)
        seed.parts_ = std::move(parts);
    return problem;
}

}  // namespace otp
