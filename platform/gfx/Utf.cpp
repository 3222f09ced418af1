/*
 * Converts between UTF-16 and UTF-8 one code point at a time. CodePointAt joins a surrogate pair,
 * or returns U+FFFD for a lone half, and Utf16ToUtf8 encodes each result in one to four bytes.
 * Utf8ToUtf16 decodes the bytes itself and writes surrogate pairs for code points above U+FFFF.
 * Malformed input is replaced, never rejected.
 */
#include "platform/gfx/Utf.h"

namespace platform {

char32_t CodePointAt(std::u16string_view text, size_t i, int* units) {
    const char16_t c = text[i];
    *units = 1;
    if (c >= 0xD800 && c < 0xDC00) {
        if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            *units = 2;
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        }
        return 0xFFFD;
    }
    if (c >= 0xDC00 && c < 0xE000)
        return 0xFFFD;
    return c;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // The output has at least one byte per unit, so this reserve is a lower bound.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        int units = 1;
        char32_t cp = CodePointAt(text, i, &units);
        i += units;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // Example: U+00E9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        int len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
        }
        // A lead byte that is a continuation byte, or is 0xF8 or above, keeps len 1 and U+FFFD, so
        // it consumes one byte.
        if (len > 1) {
            // A sequence cut off by the end of the input yields U+FFFD for its lead byte only.
            // Each of its remaining bytes then reads as one more U+FFFD.
            if (i + len > text.size()) {
                len = 1;
            } else {
                // The lead byte's payload mask is 0x1F, 0x0F or 0x07 for two, three or four bytes.
                cp = b & (0x3F >> (len - 1));
                for (int k = 1; k < len; ++k) {
                    const unsigned char c = static_cast<unsigned char>(text[i + k]);
                    if ((c & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        // Decoding resumes at the byte that broke the sequence, so that byte is
                        // read again as a lead byte.
                        len = k;
                        break;
                    }
                    cp = (cp << 6) | (c & 0x3F);
                }
            }
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            // Four-byte leads can build values up to 0x1FFFFF, and any value beyond U+10FFFF
            // becomes U+FFFD.
            out += static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp);
        }
    }
    return out;
}

}  // namespace platform
