/*
 * Converts between UTF-8 and UTF-16 for the command line: a strict decoder that stops at the first
 * invalid sequence, an encoder handed to the platform's converter, and a cut point that keeps
 * surrogate pairs whole.
 */
#include "cli/Text.h"

#include "platform/gfx/Utf.h"

namespace cli {

bool DecodeUtf8(std::string_view in, std::u16string& out, size_t* bad) {
    out.clear();
    // Each byte gives at most one unit (four bytes give two), so in.size() units are enough.
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const auto b = static_cast<unsigned char>(in[i]);
        uint32_t cp = 0;
        size_t extra = 0;
        uint32_t min = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F, extra = 1, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F, extra = 2, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07, extra = 3, min = 0x10000;
        } else {
            // bad gets the offset of the sequence's lead byte; a lone continuation byte or a byte
            // 0xF8 to 0xFF ends here.
            if (bad)
                *bad = i;
            return false;
        }
        // All continuation bytes of the sequence must lie within in.
        if (extra && i + extra >= in.size()) {
            if (bad)
                *bad = i;
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(in[i + k]);
            if ((c & 0xC0) != 0x80) {
                if (bad)
                    *bad = i;
                return false;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // min rejects overlong forms (C0 80 decodes to 0, below 0x80); leads F5 to F7 exceed
        // 0x10FFFF; ED A0 80 is the surrogate D800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            if (bad)
                *bad = i;
            return false;
        }
        if (cp >= 0x10000) {
            // For U+1F600 this leaves 0xF600, which gives D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += extra + 1;
    }
    return true;
}

std::string EncodeUtf8(std::u16string_view in) {
    return platform::Utf16ToUtf8(in);
}

size_t CutPoint(std::u16string_view text, size_t units) {
    if (text.size() <= units)
        return text.size();
    size_t keep = units;
    // A high surrogate as the last kept unit is dropped: with units 3 and a pair at indexes 2 and
    // 3, the cut is 2.
    if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
        --keep;
    return keep;
}

}  // namespace cli
