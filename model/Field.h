// One named, typed value of a card. A field that belongs to a card (its
// owner) saves that card after every change of its name, value or type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Card;
class RecordReader;
class RecordWriter;

enum FieldType : uint16_t {
    kFieldText = 0,
    kFieldNumber = 1,
    kFieldPhone = 2,
    kFieldDate = 3,  // stored as text in the card screens' date format
};

class Field {
public:
    Field() = default;
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    // Copies both strings; the field has no owner afterwards.
    void Init(uint16_t type, std::u16string_view name, std::u16string_view value);

    // A null text fails. Otherwise replaces the text and saves the owner;
    // the result is true even when the owner's save fails (the change stays
    // in memory), matching the card's write-through contract.
    bool SetName(const char16_t* text);
    bool SetValue(const char16_t* text);
    void SetType(uint16_t type);
    // Wipes the name and value in place (the program locks); nothing is saved.
    void Scrub();

    bool Load(RecordReader& reader);
    bool Serialize(RecordWriter& writer) const;

    uint16_t Type() const { return type_; }
    const std::u16string& Name() const { return name_; }
    const std::u16string& Value() const { return value_; }

    // The card this field belongs to, or null; borrowed, set by the card.
    Card* Owner() const { return owner_; }
    void SetOwner(Card* owner) { owner_ = owner; }

private:
    void SaveOwner();

    uint16_t type_ = kFieldText;
    std::u16string name_;
    std::u16string value_;
    Card* owner_ = nullptr;
};
