/*
 * Checks, converts and trims the device name that a bundle header carries, between the UTF-16 form
 * the app holds and the UTF-8 written into a header. DeviceNameToUtf8 and DeviceNameFromUtf8 apply
 * the same rules (DeviceNameChar, no unpaired surrogate, at most kMaxDeviceBytes), so a name one
 * accepts the other gives back, and FitDeviceName bends any name into that shape.
 */
#include "model/sync/DeviceName.h"

#include "model/sync/Bundle.h"
#include "platform/gfx/Utf.h"

namespace bundles {

bool DeviceNameChar(char32_t c) {
    return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

namespace {

// The code point at name[i] and its units; nothing for an unpaired surrogate.
bool CodePoint(const std::u16string& name, size_t i, char32_t& c, int& units) {
    c = platform::CodePointAt(name, i, &units);
    // CodePointAt reporting a single unit at a surrogate value means that no partner was found.
    return !(units == 1 && name[i] >= 0xD800 && name[i] <= 0xDFFF);
}

size_t Utf8Length(char32_t c) {
    // E.g. U+00E9 takes 2 bytes, U+20AC 3 and U+1F600 4.
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

}  // namespace

bool DeviceNameToUtf8(const std::u16string& name, std::string& out) {
    out.clear();
    size_t bytes = 0;
    for (size_t i = 0; i < name.size();) {
        char32_t c = 0;
        int units = 1;
        // Every character is checked and counted before anything is written, so out stays empty on
        // failure; 22 three-byte characters make 66 bytes and fail.
        if (!CodePoint(name, i, c, units) || !DeviceNameChar(c))
            return false;
        bytes += Utf8Length(c);
        if (bytes > kMaxDeviceBytes)
            return false;
        i += units;
    }
    out = platform::Utf16ToUtf8(name);
    return true;
}

std::u16string FitDeviceName(const std::u16string& name) {
    std::u16string fitted;
    size_t bytes = 0;
    for (size_t i = 0; i < name.size();) {
        char32_t c = 0;
        int units = 1;
        const bool kept = CodePoint(name, i, c, units) && DeviceNameChar(c);
        const size_t length = kept ? Utf8Length(c) : 1;  // a space in its place
        // Stops at the first character that does not fit: 21 three-byte characters use 63 bytes,
        // and a following two-byte one (65) is cut with everything after it.
        if (bytes + length > kMaxDeviceBytes)
            break;
        bytes += length;
        if (kept)
            fitted.append(name, i, static_cast<size_t>(units));
        else
            fitted += u' ';
        i += static_cast<size_t>(units);
    }
    return fitted;
}

bool DeviceNameFromUtf8(const char* bytes, size_t size, std::u16string& out) {
    out.clear();
    if (size > kMaxDeviceBytes)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size;) {
        const unsigned char lead = p[i];
        // A lead byte from 0x80 to 0xBF is a continuation byte; it gets 4, which the next check
        // refuses.
        const size_t more = lead < 0x80    ? 0
                            : lead >= 0xF0 ? 3
                            : lead >= 0xE0 ? 2
                            : lead >= 0xC0 ? 1
                                           : 4;
        if (more > 3 || lead > 0xF4 || size - i - 1 < more)
            return false;
        // Keeps the lead's payload bits: 5 for a two-byte sequence, 4 for three and 3 for four.
        char32_t c = more == 0 ? lead : lead & (0x3F >> more);
        for (size_t k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms (C0 80 decodes to 0, below 0x80) and encoded surrogates (ED A0 80
        // gives U+D800).
        if (c < kLeast[more] || !DeviceNameChar(c))
            return false;
        if (c >= 0x10000) {
            // E.g. U+1F600: 0xF600 >> 10 is 0x3D, giving D83D, and 0xF600 & 0x3FF is 0x200, giving
            // DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += 1 + more;
    }
    return true;
}

}  // namespace bundles
