// The secret of a seed in base32 (the standard alphabet A-Z, 2-7), as people
// type and paste it: letters in either case, grouped with blanks, with or
// without '=' padding at the end.
#pragma once

#include <string_view>

#include "otp/TotpSeed.h"
#include "secure/SecureBuffer.h"

namespace otp {

// Decodes `text` into `out` (replacing it) when it is a secret of
// kMinSecretBytes to kMaxSecretBytes. Bits left over past the last whole
// byte are dropped, as every encoder leaves them zero. On any problem `out`
// is left as it was.
SeedProblem DecodeBase32Secret(std::u16string_view text, secure::SecureBuffer& out);

}  // namespace otp
