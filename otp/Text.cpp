/*
 * Text helpers for the otp parsers: blank trimming, ASCII-only case folding, a control test, and
 * PercentDecode, which turns a link part into UTF-16. PercentDecode gathers each run of %XX bytes,
 * decodes it as strict UTF-8 through DecodeUtf8 and AppendCodePoint, and copies other characters
 * through with surrogate pairs kept whole. The gathered bytes are wiped, and on any failure the
 * output is wiped too.
 */
#include "otp/Text.h"

#include <cstdint>
#include <vector>

namespace otp {

namespace {

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    c = AsciiLower(c);
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Above U+FFFF a surrogate pair is written: U+1F600 less 0x10000 is 0xF600, giving 0xD800+0x3D and
// 0xDC00+0x200, that is D83D DE00.
void AppendCodePoint(char32_t cp, secure::SecretText& out) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing past U+10FFFF.
bool DecodeUtf8(const uint8_t* bytes, size_t size, secure::SecretText& out) {
    size_t i = 0;
    while (i < size) {
        const uint8_t lead = bytes[i];
        int extra;
        char32_t cp;
        char32_t least;
        // The lead byte sets how many continuation bytes follow and the least value that length
        // may hold; a lone continuation byte (0x80-0xBF) or a lead of 0xF8 and up is refused.
        if (lead < 0x80) {
            extra = 0, cp = lead, least = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // Fewer than `extra` bytes left after the lead: the cut sequence is refused without
        // reading past the end.
        if (size - i <= static_cast<size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        // least refuses overlong forms, e.g. C0 80 decodes to 0, below 0x80.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        AppendCodePoint(cp, out);
        i += extra + 1;
    }
    return true;
}

}  // namespace

bool IsBlank(char16_t c) {
    // The no-break space counts as a blank, as pasted text often carries it.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u00A0';
}

std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char16_t AsciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c;
}

// Only `text` is folded; `lowerAscii` must already be lower-case ASCII.
bool EqualsNoCase(std::u16string_view text, std::u16string_view lowerAscii) {
    if (text.size() != lowerAscii.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (AsciiLower(text[i]) != lowerAscii[i])
            return false;
    }
    return true;
}

Decoded PercentDecode(std::u16string_view part, bool plusIsSpace, secure::SecretText& out) {
    out.clear();
    // A run of escapes is gathered first: one character may take several.
    std::vector<uint8_t, secure::WipingAllocator<uint8_t>> run;
    // Decodes the gathered run, wipes and empties it, and returns whether it was valid UTF-8.
    auto flush = [&] {
        const bool ok = DecodeUtf8(run.data(), run.size(), out);
        secure::Wipe(run.data(), run.size());
        run.clear();
        return ok;
    };
    Decoded result = Decoded::kOk;
    for (size_t i = 0; i < part.size() && result == Decoded::kOk; ++i) {
        const char16_t c = part[i];
        if (c == u'%') {
            // A '%' without two hex digits after it, as "%G1" or "%4" at the end, is kBadEscape.
            const int high = i + 1 < part.size() ? HexValue(part[i + 1]) : -1;
            const int low = i + 2 < part.size() ? HexValue(part[i + 2]) : -1;
            if (high < 0 || low < 0) {
                result = Decoded::kBadEscape;
            } else {
                run.push_back(static_cast<uint8_t>(high * 16 + low));
                i += 2;
            }
            continue;
        }
        // A plain character ends the run, which must decode on its own: "%C3%A9" gives an e with
        // acute, but "%C3x" fails as the lead lacks its continuation.
        if (!run.empty() && !flush()) {
            result = Decoded::kNotText;
        } else if (IsHighSurrogate(c) && i + 1 < part.size() && IsLowSurrogate(part[i + 1])) {
            out.push_back(c);
            out.push_back(part[++i]);
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            result = Decoded::kNotText;
        } else {
            // Only a literal '+' becomes a space; an escaped "%2B" stays '+'.
            out.push_back(plusIsSpace && c == u'+' ? u' ' : c);
        }
    }
    // A run that reaches the end of the part is decoded here.
    if (result == Decoded::kOk && !run.empty() && !flush())
        result = Decoded::kNotText;
    secure::Wipe(run.data(), run.size());
    if (result != Decoded::kOk)
        secure::WipeString(out);
    return result;
}

bool HasControl(std::u16string_view text) {
    for (char16_t c : text) {
        // C0 controls, DEL and the C1 range 0x80-0x9F.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return true;
    }
    return false;
}

}  // namespace otp
