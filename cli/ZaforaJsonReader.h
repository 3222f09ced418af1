// The strict reader of `export --format json` files: every member known,
// every type and range checked, each refusal naming its line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "cli/JsonInput.h"
#include "cli/TerminalText.h"
#include "model/CardBody.h"
#include "model/CardHistory.h"
#include "model/Field.h"
#include "model/FieldAttributes.h"
#include "model/Identity.h"
#include "model/Stamp.h"

namespace cli {

// Gives the value of one hexadecimal digit in either case: u'b' gives 11, u'F' gives 15. Any other
// character gives -1, which every caller here refuses.
inline int HexDigit(char16_t c) {
    return c >= u'0' && c <= u'9'   ? c - u'0'
           : c >= u'a' && c <= u'f' ? c - u'a' + 10
           : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                    : -1;
}

// 9999-12-31 23:59:59.999 UTC in milliseconds since 1970.
inline constexpr uint64_t kLastMillis = 253402300799999ull;

class ZaforaJsonReader : public JsonInput {
public:
    using Type = JsonValue::Type;
    using JsonInput::JsonInput;

    // Refuses a value that is not an object, and any member whose key is not in known. Whether a
    // member is present is not checked here but by the readers of each member.
    void Members(const JsonValue& object, std::initializer_list<const char*> known) const {
        if (!object.Is(Type::Object))
            Fail(object, "expected an object");
        for (const auto& [key, value] : object.members) {
            bool found = false;
            for (const char* k : known)
                found = found || key == k;
            if (!found)
                Fail(value, "an unknown member \"" + TerminalText(key) + "\"");
        }
    }

    // Reads a required number that is whole and from 0 to 65535: 7 gives 7, while 7.5, -1 and
    // 65536 are refused. The range test comes first, so the cast to int only ever sees values in
    // range.
    uint16_t Word(const JsonValue& object, const char* key) const {
        const JsonValue& v = Need(object, key, Type::Number);
        if (v.number < 0 || v.number > 65535 ||
            v.number != static_cast<double>(static_cast<int>(v.number)))
            Fail(v, std::string("\"") + key + "\" must be a whole number from 0 to 65535");
        return static_cast<uint16_t>(v.number);
    }

    // A kind is one of six names or a number read by Word, which is not limited beyond 0 to 65535.
    // A string that names none of the six is refused, and a missing kind fails in Word.
    uint16_t Kind(const JsonValue& field) const {
        const JsonValue* v = field.Find("kind");
        if (v && v->Is(Type::String)) {
            const std::u16string& k = v->text;
            if (k == u"text")
                return kFieldText;
            if (k == u"number")
                return kFieldNumber;
            if (k == u"phone")
                return kFieldPhone;
            if (k == u"date")
                return kFieldDate;
            if (k == u"secret")
                return kFieldSecret;
            if (k == u"otp")
                return kFieldOtpSeed;
            Fail(*v, "an unknown field kind (text, number, phone, date, secret, otp or a number)");
        }
        return Word(field, "kind");
    }

    // Version 2: identities as 32 hex digits, stamps as "clock:replica" in
    // 16 and 8 hex digits.
    Identity Id(const JsonValue& object, const char* key) const {
        // A required string of exactly 32 characters that Identity::FromHex accepts.
        const JsonValue& v = Need(object, key, Type::String);
        Identity id;
        const std::string text(v.text.begin(), v.text.end());
        if (v.text.size() != 32 || !Identity::FromHex(text, id))
            Fail(v, std::string("\"") + key + "\" must be 32 hexadecimal digits");
        return id;
    }

    // A stamp is 25 characters: 16 clock digits, a colon at index 16, then 8 replica digits. Each
    // digit is shifted in four bits at a time, so "000000000000001a:0000000b" gives clock 0x1a and
    // replica 0xb.
    Stamp StampOf(const JsonValue& v) const {
        if (!v.Is(Type::String) || v.text.size() != 25 || v.text[16] != u':')
            Fail(v, "a stamp is \"clock:replica\" in 16 and 8 hexadecimal digits");
        Stamp stamp;
        for (size_t i = 0; i < 25; ++i) {
            // The colon was checked above and adds no digit.
            if (i == 16)
                continue;
            const int d = HexDigit(v.text[i]);
            if (d < 0)
                Fail(v, "a stamp is \"clock:replica\" in 16 and 8 hexadecimal digits");
            if (i < 16)
                stamp.clock = stamp.clock << 4 | static_cast<uint64_t>(d);
            else
                stamp.replica = stamp.replica << 4 | static_cast<uint32_t>(d);
        }
        // A clock past the year 9999 is no time of a device: taken in, it
        // would leave the safe's clock nowhere to go.
        if ((stamp.clock >> 16) > kLastMillis)
            Fail(v, "a stamp whose clock lies after the year 9999");
        // The year test reads the clock's bits above its low 16 as milliseconds, the unit of
        // kLastMillis.
        return stamp;
    }
    // Unlike Need, this checks only presence and leaves the type test to StampOf, so a stamp that
    // is not a string gets the stamp message.
    Stamp StampAt(const JsonValue& object, const char* key) const {
        const JsonValue* v = object.Find(key);
        if (!v)
            Fail(object, std::string("the member \"") + key + "\" is missing");
        return StampOf(*v);
    }

    bool Flag(const JsonValue& object, const char* key) const {
        // A required boolean; a missing member or a number is refused by Need.
        return Need(object, key, Type::Bool).boolean;
    }

    // Reads a field's attributes object. "what", "input" and "flags" are required, while "rule"
    // and "unknown" are optional and stay default when absent.
    FieldAttributes Attributes(const JsonValue& object) const {
        // The order matters: a name's index becomes its ValueKind, so "pin" gives 2 and
        // "web-address" gives 6.
        static const char16_t* const kWhat[] = {u"other",         u"password",    u"pin",
                                                u"security-code", u"expiry-date", u"user-name",
                                                u"web-address"};
        Members(object, {"what", "input", "rule", "flags", "unknown"});
        FieldAttributes a;
        const JsonValue* what = object.Find("what");
        bool known = false;
        if (what && what->Is(Type::String)) {
            for (size_t i = 0; i < std::size(kWhat); ++i)
                if (what->text == kWhat[i]) {
                    a.what = static_cast<ValueKind>(i);
                    known = true;
                }
            if (!known)
                Fail(*what, "an unknown \"what\"");
        } else {
            // The number form is taken as it is up to 255, including values no name in kWhat
            // stands for.
            const uint16_t number = Word(object, "what");
            if (number > 255)
                Fail(*what, "\"what\" must be from 0 to 255");
            a.what = static_cast<ValueKind>(number);
        }
        const std::u16string& input = Need(object, "input", Type::String).text;
        if (input != u"text" && input != u"digits")
            Fail(*object.Find("input"), "\"input\" is text or digits");
        // Anything other than text or digits was refused above, so only two cases remain.
        a.input = input == u"digits" ? InputMode::kDigits : InputMode::kText;
        // Word allows up to 65535, but the flags must fit in a byte.
        const uint16_t flags = Word(object, "flags");
        if (flags > 255)
            Fail(*object.Find("flags"), "\"flags\" must be from 0 to 255");
        a.flags = static_cast<uint8_t>(flags);
        if (const JsonValue* rule = object.Find("rule")) {
            Members(*rule, {"mode", "length", "lower", "upper", "digits", "symbols", "noLookAlikes",
                            "capitals", "separator", "symbolSet"});
            generator::Rule r;
            const std::u16string& mode = Need(*rule, "mode", Type::String).text;
            // One "length" member, capped at 255, serves all three modes. It lands in length,
            // words or pinLength as the mode says, and is read before the mode is checked.
            const uint16_t length = Word(*rule, "length");
            if (length > 255)
                Fail(*rule->Find("length"), "\"length\" must be from 0 to 255");
            if (mode == u"characters") {
                r.mode = generator::Mode::kCharacters;
                r.length = length;
            } else if (mode == u"passphrase") {
                r.mode = generator::Mode::kPassphrase;
                r.words = length;
            } else if (mode == u"pin") {
                r.mode = generator::Mode::kPin;
                r.pinLength = length;
            } else {
                Fail(*rule->Find("mode"), "\"mode\" is characters, passphrase or pin");
            }
            // Every flag and both strings are required in every mode, even where that mode does
            // not use them.
            r.lower = Flag(*rule, "lower");
            r.upper = Flag(*rule, "upper");
            r.digits = Flag(*rule, "digits");
            r.symbols = Flag(*rule, "symbols");
            r.noLookAlikes = Flag(*rule, "noLookAlikes");
            r.capitals = Flag(*rule, "capitals");
            r.separator = Need(*rule, "separator", Type::String).text;
            r.symbolSet = Need(*rule, "symbolSet", Type::String).text;
            // Only the separator is capped, at 255 UTF-16 units; the symbol set is not.
            if (r.separator.size() > 255)
                Fail(*rule->Find("separator"), "a separator longer than 255 characters");
            a.rule = std::move(r);
        }
        if (const JsonValue* unknown = object.Find("unknown"))
            a.unknown = UnknownAttributes(*unknown);
        return a;
    }

    // Attributes of tags the program does not know, kept as read: the tag
    // and its bytes in hexadecimal digits.
    std::vector<FieldAttributes::Raw> UnknownAttributes(const JsonValue& list) const {
        // A missing "unknown" never reaches this point, but one that is present must be an array.
        if (!list.Is(Type::Array))
            Fail(list, "\"unknown\" is a list");
        std::vector<FieldAttributes::Raw> raws;
        for (const JsonValue& entry : list.items) {
            Members(entry, {"tag", "bytes"});
            const uint16_t tag = Word(entry, "tag");
            // Tags 0 to 4 are refused here.
            if (tag < 5 || tag > 255)
                Fail(entry, "an unknown attribute's \"tag\" is from 5 to 255");
            const JsonValue& hex = Need(entry, "bytes", Type::String);
            // At most 2 × 0xFFFF digits, that is 65535 bytes. An empty string gives an empty byte
            // list.
            if (hex.text.size() % 2 != 0 || hex.text.size() > 2 * 0xFFFF)
                Fail(hex, "\"bytes\" is an even number of hexadecimal digits");
            FieldAttributes::Raw raw{static_cast<uint8_t>(tag), {}};
            for (size_t i = 0; i < hex.text.size(); i += 2) {
                // Each pair of digits forms one byte, high digit first: "0aff" gives 0x0a then
                // 0xff.
                const int high = HexDigit(hex.text[i]), low = HexDigit(hex.text[i + 1]);
                if (high < 0 || low < 0)
                    Fail(hex, "\"bytes\" is an even number of hexadecimal digits");
                raw.bytes.push_back(static_cast<uint8_t>(high << 4 | low));
            }
            raws.push_back(std::move(raw));
        }
        return raws;
    }

    // An export with history: a field's whole state in a change (a field
    // object without its id), one change, and a card's "history".
    FieldState State(const JsonValue& object, uint16_t id) const;
    HistoryChange Change(const JsonValue& object) const;
    CardHistory History(const JsonValue& card, const Identity& identity) const;
};

// Refuses (with at's line) a card and history that the safe could not store,
// or a history that names a field the card never had.
void CheckStorable(const ZaforaJsonReader& r, const JsonValue& at, const CardBody& body,
                   const CardHistory& history);

}  // namespace cli
