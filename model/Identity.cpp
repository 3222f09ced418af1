/*
 * Creates, compares, prints and parses the 16-byte identity, and moves it to and from records as
 * raw bytes.
 */
#include "model/Identity.h"

#include <sodium.h>

#include "model/RecordReader.h"
#include "model/RecordWriter.h"

Identity Identity::Random() {
    Identity id;
    // libsodium's random source never fails once initialized; a zero
    // identity is reserved for "none", so draw again in that (2^-128) case.
    do {
        if (sodium_init() < 0)
            break;
        randombytes_buf(id.bytes.data(), id.bytes.size());
    } while (id.IsZero());
    return id;
}

bool Identity::IsZero() const {
    for (uint8_t b : bytes)
        if (b != 0)
            return false;
    return true;
}

std::string Identity::Hex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (uint8_t b : bytes) {
        // High nibble first: byte 0xA7 becomes "a7", so 16 bytes give exactly 32 digits.
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

bool Identity::FromHex(std::string_view text, Identity& out) {
    if (text.size() != 32)
        return false;
    // Maps one hex digit to 0–15, or to -1 for any other character.
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    Identity id;
    for (size_t i = 0; i < 16; ++i) {
        const int high = nibble(text[2 * i]), low = nibble(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        id.bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    // out is assigned only after all 32 digits parse, so a failed parse leaves it untouched.
    out = id;
    return true;
}

bool Identity::Read(RecordReader& reader) {
    // Exactly 16 bytes with no length prefix; Write mirrors it, so both sides must agree on the
    // size.
    return reader.ReadBytes(bytes.data(), bytes.size());
}

bool Identity::Write(RecordWriter& writer) const {
    return writer.WriteBytes(bytes.data(), bytes.size());
}
