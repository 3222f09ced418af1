/*
 * Rewrites text for a terminal, turning the controls, bidirectional marks and separators that
 * Escaped lists into visible escapes. The UTF-8 overload walks code points with Decode, which uses
 * the strict DecodeUtf8, and shows each byte that starts no well-formed sequence as \xNN. The
 * UTF-16 overload tests single code units instead and encodes the runs between escapes with
 * EncodeUtf8.
 */
#include "cli/TerminalText.h"

#include <cstdint>
#include <cstdio>

#include "cli/Text.h"

namespace cli {

namespace {

bool Escaped(uint32_t c) {
    // Every listed code point is below U+10000, so a single UTF-16 unit can be tested with it, and
    // a surrogate never matches.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 ||
           c == 0x2029;
}

void AppendEscape(std::string& out, uint32_t c) {
    char escape[12];
    if (c == '\t')
        out += "\\t";
    else if (c == '\r')
        out += "\\r";
    else if (c == '\n')
        out += "\\n";
    else if (c < 0x80)
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(c)), out += escape;
    else
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c)), out += escape;
}

// The code point at in[i] and its length in bytes; length 0 for a byte that
// does not start a well-formed UTF-8 sequence.
uint32_t Decode(std::string_view in, size_t i, size_t& length) {
    const auto b = static_cast<unsigned char>(in[i]);
    length = b < 0x80             ? 1
             : (b & 0xE0) == 0xC0 ? 2
             : (b & 0xF0) == 0xE0 ? 3
             : (b & 0xF8) == 0xF0 ? 4
                                  : 0;
    // A sequence that the string cuts short counts as invalid too.
    if (length == 0 || i + length > in.size()) {
        length = 0;
        return 0;
    }
    std::u16string unit;
    if (!DecodeUtf8(in.substr(i, length), unit)) {
        length = 0;
        return 0;
    }
    uint32_t c = unit[0];
    // A surrogate pair is joined back: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit.size() == 2)
        c = 0x10000 + ((c - 0xD800) << 10) + (unit[1] - 0xDC00);
    return c;
}

}  // namespace

std::string TerminalText(std::string_view utf8, bool keepLineBreaks) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        size_t length = 0;
        const uint32_t c = Decode(utf8, i, length);
        if (length == 0) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x",
                          static_cast<unsigned>(static_cast<unsigned char>(utf8[i])));
            out += escape;
            // Only the bad byte is skipped, so a valid sequence right after it still decodes.
            ++i;
            continue;
        }
        // keepLineBreaks keeps only LF; a CR is escaped either way.
        if (Escaped(c) && !(keepLineBreaks && c == '\n'))
            AppendEscape(out, c);
        else
            out.append(utf8.substr(i, length));
        i += length;
    }
    return out;
}

std::string TerminalText(std::u16string_view text) {
    std::string out;
    size_t runStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!Escaped(text[i]))
            continue;
        // Unescaped units are encoded as whole runs, so a surrogate pair reaches EncodeUtf8
        // together.
        out += EncodeUtf8(text.substr(runStart, i - runStart));
        AppendEscape(out, text[i]);
        runStart = i + 1;
    }
    out += EncodeUtf8(text.substr(runStart));
    return out;
}

}  // namespace cli
