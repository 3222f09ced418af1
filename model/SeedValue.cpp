#include "model/SeedValue.h"

#include <cstdint>
#include <vector>

#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "otp/Text.h"
#include "otp/TotpSeed.h"
#include "secure/Wipe.h"

namespace {

constexpr uint8_t kHashCodes[] = {1, 2, 3};  // SHA-1, SHA-256, SHA-512
constexpr const char16_t* kHashNames[] = {u"SHA1", u"SHA256", u"SHA512"};

void AppendAscii(std::u16string& out, const char* text) {
    for (; *text; ++text)
        out += static_cast<char16_t>(*text);
}

// RFC 4648 base32 without padding, as links carry it.
void AppendBase32(std::u16string& out, const uint8_t* bytes, size_t size) {
    // A byte 0xFF first emits its top five bits, 31, which is '7'. The three bits left, shifted up
    // to 11100 (28), give '4', so the result is "74". Bits shifted out of the top of buffer do not
    // matter, because at most 12 bits are ever pending.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    uint32_t buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < size; ++i) {
        buffer = (buffer << 8) | bytes[i];
        bits += 8;
        while (bits >= 5) {
            out += static_cast<char16_t>(kAlphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    if (bits > 0)
        out += static_cast<char16_t>(kAlphabet[(buffer << (5 - bits)) & 31]);
}

// Percent-encodes the UTF-8 of text, leaving only RFC 3986's unreserved
// characters as they are.
void AppendEscaped(std::u16string& out, const std::u16string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto byte = [&](uint32_t b) {
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                           (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~';
        if (plain) {
            out += static_cast<char16_t>(b);
            return;
        }
        out += u'%';
        out += static_cast<char16_t>(kHex[b >> 4]);
        out += static_cast<char16_t>(kHex[b & 15]);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        // A surrogate pair is joined into one code point before encoding. For example, é (U+00E9)
        // becomes the bytes C3 A9 and is written as %C3%A9, and a space becomes %20.
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate has no UTF-8
        }
        if (c < 0x80) {
            byte(c);
        } else if (c < 0x800) {
            byte(0xC0 | (c >> 6));
            byte(0x80 | (c & 63));
        } else if (c < 0x10000) {
            byte(0xE0 | (c >> 12));
            byte(0x80 | ((c >> 6) & 63));
            byte(0x80 | (c & 63));
        } else {
            byte(0xF0 | (c >> 18));
            byte(0x80 | ((c >> 12) & 63));
            byte(0x80 | ((c >> 6) & 63));
            byte(0x80 | (c & 63));
        }
    }
}

}  // namespace

bool WriteSeedValue(const std::u16string& link, RecordWriter& writer) {
    otp::TotpSeed seed;
    if (otp::TotpSeed::Parse(link, seed) != otp::SeedProblem::kNone || !seed.HasSecret())
        return false;
    // The hash's enum value picks the stored code from kHashCodes. ReadSeedValue maps that code
    // back to a name through kHashNames[code - 1].
    const size_t index = static_cast<size_t>(seed.GetHash());
    return writer.WriteByte(kHashCodes[index]) &&
           writer.WriteByte(static_cast<uint8_t>(seed.Digits())) &&
           writer.WriteU16(static_cast<uint16_t>(seed.Period())) &&
           writer.WriteU16(static_cast<uint16_t>(seed.SecretSize())) &&
           writer.WriteBytes(seed.Secret(), seed.SecretSize()) && writer.WriteText(seed.Issuer()) &&
           writer.WriteText(seed.Account());
}

bool ReadSeedValue(RecordReader& reader, std::u16string& link) {
    uint8_t hash = 0, digits = 0;
    uint16_t period = 0, size = 0;
    // Every bound is checked before the vector is allocated. Requiring Remaining() to be at least
    // size means the secret's bytes are all in the record before ReadBytes runs.
    if (!reader.ReadU8(hash) || !reader.ReadU8(digits) || !reader.ReadU16(period) ||
        !reader.ReadU16(size) || hash < 1 || hash > 3 || digits < otp::kMinDigits ||
        digits > otp::kMaxDigits || period < otp::kMinPeriod || period > otp::kMaxPeriod ||
        size < otp::kMinSecretBytes || size > otp::kMaxSecretBytes || reader.Remaining() < size)
        return false;
    std::vector<uint8_t> secret(size);
    reader.ReadBytes(secret.data(), size);
    std::u16string issuer, account;
    // Control characters and blanks at either end never come from a link
    // the program took (it refuses the one and trims the other), and such a
    // name would not come back the same from the link at the next save.
    const auto plain = [](const std::u16string& name) {
        return !otp::HasControl(name) && otp::TrimBlanks(name).size() == name.size();
    };
    const bool named =
        reader.ReadText(issuer) && reader.ReadText(account) && plain(issuer) && plain(account);
    // If a name fails to read or is not plain, link is left unchanged and false is returned. The
    // secret is still wiped below.
    if (named) {
        // The label's first colon parts issuer from account; the issuer
        // parameter names the issuer whatever the label says.
        std::u16string out = u"otpauth://totp/";
        // Issuer "Bank" with account "user" gives the label Bank:user. An issuer that holds a
        // colon stays out of the label, which then begins with a bare colon. An empty issuer does
        // the same when the account holds a colon, which is itself escaped as %3A.
        if (!issuer.empty() && issuer.find(u':') == std::u16string::npos) {
            AppendEscaped(out, issuer);
            out += u':';
        } else if (account.find(u':') != std::u16string::npos || !issuer.empty()) {
            out += u':';
        }
        AppendEscaped(out, account);
        out += u"?secret=";
        AppendBase32(out, secret.data(), secret.size());
        if (!issuer.empty()) {
            out += u"&issuer=";
            AppendEscaped(out, issuer);
        }
        // For example, hash code 2 with 6 digits and a 30-second period ends the link with
        // &algorithm=SHA256&digits=6&period=30.
        out += u"&algorithm=";
        out += kHashNames[hash - 1];
        AppendAscii(out, "&digits=");
        AppendAscii(out, std::to_string(digits).c_str());
        AppendAscii(out, "&period=");
        AppendAscii(out, std::to_string(period).c_str());
        // The old link's characters are wiped before it is replaced.
        secure::Wipe(link.data(), link.size() * sizeof(char16_t));
        link = std::move(out);
    }
    secure::Wipe(secret.data(), secret.size());
    return named;
}

bool CanonicalSeedLink(const std::u16string& text, std::u16string& link) {
    RecordWriter writer;
    if (!WriteSeedValue(text, writer))
        return false;
    RecordReader reader(writer.Data(), writer.Length());
    // link is only replaced when both steps succeed. When WriteSeedValue refuses the text, link
    // keeps its old value.
    const bool read = ReadSeedValue(reader, link);
    // Both buffers held the secret's bytes.
    secure::Wipe(const_cast<uint8_t*>(writer.Data()), writer.Length());
    secure::Wipe(reader.Data(), reader.Size());
    return read;
}
