// The 128-bit identity that names a card, folder, stored template or safe
// (its lineage) across every copy of that safe. Engine ids are local to one
// copy; identities are what a merge matches.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>

class RecordReader;
class RecordWriter;

struct Identity {
    std::array<uint8_t, 16> bytes{};

    // 16 bytes from libsodium's random source.
    static Identity Random();

    bool IsZero() const;
    // Unsigned byte strings, first byte most significant.
    auto operator<=>(const Identity&) const = default;
    bool operator==(const Identity&) const = default;

    // 32 lower-case hex digits, for exports and messages.
    std::string Hex() const;
    // Reads 32 hex digits (either case); false for anything else.
    static bool FromHex(std::string_view text, Identity& out);

    bool Read(RecordReader& reader);
    bool Write(RecordWriter& writer) const;
};
