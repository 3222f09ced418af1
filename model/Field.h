// One named, typed value of a card. A field that belongs to a card (its
// owner) saves that card after every change of its name, value or type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/FieldAttributes.h"
#include "model/FieldState.h"
#include "model/Stamp.h"

class Card;
class RecordReader;
class RecordWriter;

enum FieldType : uint16_t {
    kFieldText = 0,
    kFieldNumber = 1,
    kFieldPhone = 2,
    kFieldDate = 3,     // stored as text in the card screens' date format
    kFieldSecret = 4,   // text, shown masked (format 3)
    kFieldOtpSeed = 5,  // a one-time code seed as an otpauth link (format 3)
};

class Field {
public:
    Field() = default;
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    // Copies both strings; the field has no owner, id, stamp or attributes
    // afterwards.
    void Init(uint16_t type, std::u16string_view name, std::u16string_view value);
    // The whole stored state of a format 3 field; no owner afterwards.
    void InitFrom(const FieldState& state);
    FieldState State() const;

    // A null text fails. Otherwise replaces the text and saves the owner;
    // the result is true even when the owner's save fails (the change stays
    // in memory), matching the card's write-through contract.
    bool SetName(const char16_t* text);
    bool SetValue(const char16_t* text);
    void SetType(uint16_t type);
    // Changes the attributes and saves the owner (stamped like a value).
    void SetAttributes(const FieldAttributes& attributes);
    // Wipes the name and value in place (the program locks); nothing is saved.
    void Scrub();

    bool Load(RecordReader& reader);
    bool Serialize(RecordWriter& writer) const;

    uint16_t Type() const { return type_; }
    const std::u16string& Name() const { return name_; }
    const std::u16string& Value() const { return value_; }
    const FieldAttributes& Attributes() const { return attributes_; }
    // Unique within the card once it is stored in a format 3 safe; 0 before.
    uint16_t Id() const { return id_; }
    void SetId(uint16_t id) { id_ = id; }
    // When the field last changed (format 3); never for a field not stored.
    const Stamp& LastChange() const { return stamp_; }
    void SetLastChange(const Stamp& stamp) { stamp_ = stamp; }

    // The card this field belongs to, or null; borrowed, set by the card.
    Card* Owner() const { return owner_; }
    void SetOwner(Card* owner) { owner_ = owner; }

private:
    // Stamps the change (when the owner is in a safe) and saves the owner.
    void Changed();

    uint16_t type_ = kFieldText;
    std::u16string name_;
    std::u16string value_;
    FieldAttributes attributes_;
    uint16_t id_ = 0;
    Stamp stamp_;
    Card* owner_ = nullptr;
};
