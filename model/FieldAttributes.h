// What a field's value is, how it is typed and how a new one is made: copied
// from a card's template when the card is made, and stored with the field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generator/GeneratorRule.h"

class RecordReader;
class RecordWriter;

enum class ValueKind : uint8_t {
    kOther = 0,
    kPassword = 1,
    kPin = 2,
    kSecurityCode = 3,
    kExpiryDate = 4,
    kUserName = 5,
    kWebAddress = 6,
};

enum class InputMode : uint8_t { kText = 0, kDigits = 1 };

struct FieldAttributes {
    ValueKind what = ValueKind::kOther;
    InputMode input = InputMode::kText;
    // How "Generate" makes a value for this field; none: the generator's
    // defaults for the field's type.
    std::optional<generator::Rule> rule;
    // Bit 0: a secret the user chose to show always.
    uint8_t flags = 0;
    static constexpr uint8_t kShowAlways = 1;

    // Attributes of tags this build does not know, kept as read so that a
    // newer build's data survives a round trip.
    struct Raw {
        uint8_t tag = 0;
        std::vector<uint8_t> bytes;
        bool operator==(const Raw&) const = default;
    };
    std::vector<Raw> unknown;

    bool IsSecretKind() const {
        return what == ValueKind::kPassword || what == ValueKind::kPin ||
               what == ValueKind::kSecurityCode;
    }
    bool IsDefault() const;
    bool operator==(const FieldAttributes& other) const;

    // uint8 count, then per attribute uint8 tag, uint16 length, bytes. Read
    // fails on an attribute that runs past the record or a known tag of the
    // wrong length (the record then does not load).
    bool Read(RecordReader& reader);
    bool Write(RecordWriter& writer) const;
};
