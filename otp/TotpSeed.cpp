#include "otp/TotpSeed.h"

#include <utility>

#include "otp/Base32.h"
#include "otp/OtpauthLink.h"
#include "otp/Text.h"

namespace otp {

TotpSeed::TotpSeed(Parts&& parts)
    : secret_(std::move(parts.secret)),
      hash_(parts.hash),
      digits_(parts.digits),
      period_(parts.period),
      issuer_(std::move(parts.issuer)),
      account_(std::move(parts.account)) {}

SeedProblem TotpSeed::Parse(std::u16string_view text, TotpSeed& seed) {
    text = TrimBlanks(text);
    if (text.empty())
        return SeedProblem::kEmpty;
    Parts parts;
    const SeedProblem problem = LooksLikeLink(text) ? ParseOtpauthLink(text, parts)
                                                    : DecodeBase32Secret(text, parts.secret);
    if (problem == SeedProblem::kNone)
        seed = TotpSeed(std::move(parts));
    return problem;
}

}  // namespace otp
