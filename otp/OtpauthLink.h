// Seeds given as links: otpauth://TYPE/LABEL?PARAMETERS, the form that
// sign-in pages put into their QR codes.
#pragma once

#include <string_view>

#include "otp/TotpSeed.h"

namespace otp {

// True when the text starts as a link does: a scheme name (a letter, then
// letters, digits, '+', '-' or '.') and "://"; or "otpauth:" alone, so that
// a mistyped seed link is refused as a link and not read as base32.
bool LooksLikeLink(std::u16string_view text);

// Reads a link that LooksLikeLink. Links of other schemes, and otpauth links
// of another type than totp, are kNotTimeBased. On any problem `parts` may
// hold some of what was read; the caller drops it.
SeedProblem ParseOtpauthLink(std::u16string_view text, TotpSeed::Parts& parts);

}  // namespace otp
