/*
 * Measures and converts null-terminated UTF-16 strings. Utf16Length counts code units before the
 * terminator. Utf16ToUtf8 joins surrogate pairs and writes each code point as one to four UTF-8
 * bytes. BuildPath length-checks a path before appending an extension.
 */
#include "arkstore/util/Utf16.h"

namespace ark {

size_t Utf16Length(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

std::string Utf16ToUtf8(const char16_t* text) {
    std::string out;
    for (size_t i = 0; text[i] != 0; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // A pair combines into one code point: for D83D DE00, 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600, and then i skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool BuildPath(const char16_t* path, const char16_t* extension, std::u16string* out) {
    if (path == nullptr)
        return false;
    size_t n = Utf16Length(path);
    // The limit counts only the code units of path, before the extension is added.
    if (n > kMaxPathLength)
        return false;
    out->assign(path, n);
    out->append(extension);
    return true;
}

}  // namespace ark
