/*
 * Reads an otpauth link into TotpSeed::Parts: ParseOtpauthLink checks the scheme and "//", drops
 * any fragment, splits the path into type and label and the query into '&'-separated items. The
 * label goes through ReadLabel and each known parameter through ReadParameter, both
 * percent-decoding with PercentDecode, and the secret goes on to DecodeBase32Secret. Unknown
 * parameters are skipped, a known one given twice is refused, and the first problem found ends the
 * parse.
 */
#include "otp/OtpauthLink.h"

#include <utility>

#include "otp/Base32.h"
#include "otp/Text.h"

namespace otp {

namespace {

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The scheme name before the first ':', or an empty view.
std::u16string_view SchemeOf(std::u16string_view text) {
    if (text.empty() || !IsAsciiLetter(text[0]))
        return {};
    for (size_t i = 1; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u':')
            return text.substr(0, i);
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return {};
    }
    return {};
}

bool TakePrefix(std::u16string_view& text, std::u16string_view prefix) {
    // substr clamps to the text, so a text shorter than the prefix simply does not match and is
    // left untouched.
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// A decimal number from min to max, digits only.
bool ReadNumber(std::u16string_view text, uint32_t min, uint32_t max, uint32_t& value) {
    if (text.empty())
        return false;
    // Checking after every digit stops at the first one that takes n past max; leading zeros pass,
    // e.g. with max 10, "0011" goes 0, 0, 1, 11 and fails.
    uint32_t n = 0;
    for (char16_t c : text) {
        if (!IsAsciiDigit(c))
            return false;
        n = n * 10 + (c - u'0');
        if (n > max)
            return false;
    }
    if (n < min)
        return false;
    value = n;
    return true;
}

bool ReadHash(std::u16string_view name, Hash& hash) {
    // The table is lower-case because EqualsNoCase folds only its first argument, so "SHA256" and
    // "Sha-256" both match.
    static constexpr std::pair<std::u16string_view, Hash> kNames[] = {
        {u"sha1", Hash::kSha1},      {u"sha-1", Hash::kSha1},    {u"sha256", Hash::kSha256},
        {u"sha-256", Hash::kSha256}, {u"sha512", Hash::kSha512}, {u"sha-512", Hash::kSha512},
    };
    for (const auto& [text, value] : kNames) {
        if (EqualsNoCase(name, text)) {
            hash = value;
            return true;
        }
    }
    return false;
}

// Percent-decodes a part of the link; `notText` is the problem of escapes
// that are not UTF-8.
SeedProblem Decode(std::u16string_view part, bool plusIsSpace, SeedProblem notText,
                   secure::SecretText& decoded) {
    switch (PercentDecode(part, plusIsSpace, decoded)) {
        case Decoded::kOk:
            return SeedProblem::kNone;
        case Decoded::kBadEscape:
            return SeedProblem::kMalformedUri;
        case Decoded::kNotText:
            return notText;
    }
    // Reached only for a value outside the three cases above.
    return SeedProblem::kMalformedUri;
}

// Decodes a label or issuer into plain text without control characters.
SeedProblem ReadName(std::u16string_view part, bool plusIsSpace, std::u16string& name) {
    secure::SecretText decoded;
    if (SeedProblem problem = Decode(part, plusIsSpace, SeedProblem::kBadLabel, decoded);
        problem != SeedProblem::kNone)
        return problem;
    // Checked after decoding, so an escaped control such as %0A is refused as well.
    if (HasControl(decoded))
        return SeedProblem::kBadLabel;
    name.assign(TrimBlanks(decoded));
    return SeedProblem::kNone;
}

// "Issuer:account" or "account"; blanks may follow the colon.
SeedProblem ReadLabel(std::u16string_view part, TotpSeed::Parts& parts) {
    // Labels are decoded with '+' kept as '+'; only query values turn it into a space.
    std::u16string label;
    if (SeedProblem problem = ReadName(part, false, label); problem != SeedProblem::kNone)
        return problem;
    // Only the first colon splits: "A: b:c" gives issuer "A" and account "b:c". Without a colon
    // the issuer stays whatever it was.
    const size_t colon = label.find(u':');
    if (colon == std::u16string::npos) {
        parts.account = std::move(label);
    } else {
        parts.issuer.assign(TrimBlanks(std::u16string_view(label).substr(0, colon)));
        parts.account.assign(TrimBlanks(std::u16string_view(label).substr(colon + 1)));
    }
    return SeedProblem::kNone;
}

enum Parameter { kSecret, kIssuer, kAlgorithm, kDigits, kPeriod, kParameterCount };

int ParameterOf(std::u16string_view name) {
    // The names are in the order of Parameter, so the index returned is the enum value.
    static constexpr std::u16string_view kNames[kParameterCount] = {
        u"secret", u"issuer", u"algorithm", u"digits", u"period"};
    for (int i = 0; i < kParameterCount; ++i) {
        if (EqualsNoCase(name, kNames[i]))
            return i;
    }
    return -1;  // others (an image, a colour, a counter) are not ours to check
}

SeedProblem ReadParameter(int parameter, std::u16string_view value, TotpSeed::Parts& parts) {
    // An empty issuer parameter is accepted but leaves the issuer taken from the label.
    if (parameter == kIssuer) {
        std::u16string issuer;
        SeedProblem problem = ReadName(value, true, issuer);
        if (problem == SeedProblem::kNone && !issuer.empty())
            parts.issuer = std::move(issuer);  // the parameter wins over the label's prefix
        return problem;
    }
    secure::SecretText decoded;
    // Escapes that are not UTF-8 count as a bad secret in the secret, and as a malformed link
    // elsewhere.
    const SeedProblem notText =
        parameter == kSecret ? SeedProblem::kBadSecret : SeedProblem::kMalformedUri;
    if (SeedProblem problem = Decode(value, true, notText, decoded); problem != SeedProblem::kNone)
        return problem;
    const std::u16string_view text = TrimBlanks(decoded);
    uint32_t number = 0;
    switch (parameter) {
        case kSecret:
            // A secret of blanks only is kNoSecret; DecodeBase32Secret replaces parts.secret only
            // when it succeeds.
            return text.empty() ? SeedProblem::kNoSecret : DecodeBase32Secret(text, parts.secret);
        case kAlgorithm:
            return ReadHash(text, parts.hash) ? SeedProblem::kNone : SeedProblem::kBadAlgorithm;
        case kDigits:
            if (!ReadNumber(text, kMinDigits, kMaxDigits, number))
                return SeedProblem::kBadDigits;
            parts.digits = static_cast<int>(number);
            return SeedProblem::kNone;
        case kPeriod:
            if (!ReadNumber(text, kMinPeriod, kMaxPeriod, number))
                return SeedProblem::kBadPeriod;
            parts.period = number;
            return SeedProblem::kNone;
    }
    return SeedProblem::kNone;
}

}  // namespace

bool LooksLikeLink(std::u16string_view text) {
    const std::u16string_view scheme = SchemeOf(text);
    if (scheme.empty())
        return false;
    return EqualsNoCase(scheme, u"otpauth") || text.substr(scheme.size(), 3) == u"://";
}

SeedProblem ParseOtpauthLink(std::u16string_view text, TotpSeed::Parts& parts) {
    const std::u16string_view scheme = SchemeOf(text);
    if (!EqualsNoCase(scheme, u"otpauth"))
        return SeedProblem::kNotTimeBased;
    // SchemeOf found a ':' after the scheme, so this skips the name and its colon.
    text.remove_prefix(scheme.size() + 1);
    if (!TakePrefix(text, u"//"))
        return SeedProblem::kMalformedUri;
    // The fragment is cut before '?' is looked for, so a '?' inside it is ignored.
    text = text.substr(0, text.find(u'#'));

    const size_t question = text.find(u'?');
    const std::u16string_view query =
        question == std::u16string_view::npos ? std::u16string_view() : text.substr(question + 1);
    // The type runs to the first '/', the label is all after it and may hold more slashes:
    // "totp/Ex:me?secret=..." gives type "totp" and label "Ex:me".
    std::u16string_view path = text.substr(0, question);
    const size_t slash = path.find(u'/');
    const std::u16string_view type = path.substr(0, slash);
    const std::u16string_view label =
        slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);

    if (type.empty())
        return SeedProblem::kMalformedUri;
    // Letters and digits only, so a broken type is kMalformedUri rather than kNotTimeBased.
    for (char16_t c : type) {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c))
            return SeedProblem::kMalformedUri;
    }
    if (!EqualsNoCase(type, u"totp"))
        return SeedProblem::kNotTimeBased;  // hotp, and types this program does not make

    if (SeedProblem problem = ReadLabel(label, parts); problem != SeedProblem::kNone)
        return problem;

    // Empty items from "&&" are skipped; an item without '=' has an empty value, which for the
    // secret gives kNoSecret.
    bool seen[kParameterCount] = {};
    std::u16string_view rest = query;
    while (!rest.empty()) {
        const size_t amp = rest.find(u'&');
        const std::u16string_view item = rest.substr(0, amp);
        rest = amp == std::u16string_view::npos ? std::u16string_view() : rest.substr(amp + 1);
        if (item.empty())
            continue;
        const size_t equals = item.find(u'=');
        const int parameter = ParameterOf(item.substr(0, equals));
        if (parameter < 0)
            continue;
        if (seen[parameter])
            return SeedProblem::kRepeatedParameter;
        seen[parameter] = true;
        const std::u16string_view value =
            equals == std::u16string_view::npos ? std::u16string_view() : item.substr(equals + 1);
        if (SeedProblem problem = ReadParameter(parameter, value, parts);
            problem != SeedProblem::kNone)
            return problem;
    }
    // A link with no secret parameter at all is refused here, after every item read cleanly.
    return seen[kSecret] ? SeedProblem::kNone : SeedProblem::kNoSecret;
}

}  // namespace otp
