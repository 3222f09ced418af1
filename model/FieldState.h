// One field of a format 3 card as stored: its id within the card, the stamp
// of its last change, type, attributes, name and value. The note is a field
// of id 0 (type text, no name).
#pragma once

#include <cstdint>
#include <string>

#include "model/FieldAttributes.h"
#include "model/Stamp.h"

struct FieldState {
    static constexpr uint16_t kNoteId = 0;
    static constexpr uint16_t kCardId = 0xFFFF;  // the card itself, in history

    uint16_t id = 0;
    Stamp stamp;
    uint16_t type = 0;
    FieldAttributes attributes;
    std::u16string name;
    // Every type as text; a one-time code seed (type 5) as its otpauth link,
    // which the record stores parsed (model/SeedValue.h).
    std::u16string value;

    bool operator==(const FieldState&) const = default;
};
