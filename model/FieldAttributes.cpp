/*
 * Reads and writes a field's attributes as a counted list of entries, each a tag, a 16-bit length
 * and that many bytes. Read starts from the defaults and hands each entry's bytes to a reader of
 * their own, so the rule decoder cannot run into the next entry. Single-byte tags set what, input
 * or flags, tag 3 is decoded into a generator rule, and any other tag is kept raw in unknown.
 * Write counts only the attributes that differ from their defaults. It builds each known entry in
 * its own buffer so its length is known, then appends the unknown entries unchanged.
 */
#include "model/FieldAttributes.h"

#include <algorithm>

#include "model/RecordReader.h"
#include "model/RecordWriter.h"

namespace {

// Tag values as stored in records; renumbering them changes how existing records read.
enum Tag : uint8_t { kTagWhat = 1, kTagInput = 2, kTagRule = 3, kTagFlags = 4 };
// One bit per flag in the rule's classes byte; e.g. lower, digits and symbols give 1|4|8 = 13.
enum RuleClass : uint8_t {
    kLower = 1,
    kUpper = 2,
    kDigits = 4,
    kSymbols = 8,
    kNoLookAlikes = 16,
    kCapitals = 32,
};

using generator::Mode;
using generator::Rule;

// Compares the lengths of every mode, not only the rule's own, so two rules that differ only in
// another mode's length are unequal here even though EncodeRule writes them alike.
bool SameRule(const Rule& a, const Rule& b) {
    return a.mode == b.mode && a.length == b.length && a.lower == b.lower && a.upper == b.upper &&
           a.digits == b.digits && a.symbols == b.symbols && a.symbolSet == b.symbolSet &&
           a.noLookAlikes == b.noLookAlikes && a.words == b.words && a.separator == b.separator &&
           a.capitals == b.capitals && a.pinLength == b.pinLength;
}

// uint8 mode, uint8 length (characters, words or digits), uint8 classes,
// uint8 separator length s, s units of separator, then the symbol set's
// units to the attribute's end (none: the ASCII punctuation).
void EncodeRule(const Rule& rule, RecordWriter& out) {
    // Only the length of the rule's mode is stored, clamped to 0..255; e.g. a 300-word passphrase
    // stores 255. Any mode other than passphrase or PIN is stored as 1.
    uint8_t mode = 1, length = static_cast<uint8_t>(std::clamp(rule.length, 0, 255));
    if (rule.mode == Mode::kPassphrase) {
        mode = 2;
        length = static_cast<uint8_t>(std::clamp(rule.words, 0, 255));
    } else if (rule.mode == Mode::kPin) {
        mode = 3;
        length = static_cast<uint8_t>(std::clamp(rule.pinLength, 0, 255));
    }
    const uint8_t classes = static_cast<uint8_t>(
        (rule.lower ? kLower : 0) | (rule.upper ? kUpper : 0) | (rule.digits ? kDigits : 0) |
        (rule.symbols ? kSymbols : 0) | (rule.noLookAlikes ? kNoLookAlikes : 0) |
        (rule.capitals ? kCapitals : 0));
    // The separator count is one byte, so only its first 255 units are written.
    const size_t separator = std::min<size_t>(rule.separator.size(), 255);
    out.WriteByte(mode);
    out.WriteByte(length);
    out.WriteByte(classes);
    out.WriteByte(static_cast<uint8_t>(separator));
    for (size_t i = 0; i < separator; ++i)
        out.WriteU16(rule.separator[i]);
    // The symbol set has no count before it and fills the rest of the entry, so it must come last.
    if (rule.symbolSet != generator::kAsciiSymbols)
        for (char16_t c : rule.symbolSet)
            out.WriteU16(c);
}

bool DecodeRule(RecordReader& in, Rule& rule) {
    uint8_t mode = 0, length = 0, classes = 0, separator = 0;
    // Fails on a short header, a mode outside 1..3, too few bytes for the separator, or an odd
    // remainder, since everything after the header is 16-bit units; e.g. separator 2 needs at
    // least 4 bytes left.
    if (!in.ReadU8(mode) || !in.ReadU8(length) || !in.ReadU8(classes) || !in.ReadU8(separator) ||
        mode < 1 || mode > 3 || in.Remaining() / 2 < separator || in.Remaining() % 2 != 0)
        return false;
    // Reset so that the lengths of the other modes take Rule's defaults.
    rule = Rule{};
    rule.mode = mode == 1 ? Mode::kCharacters : mode == 2 ? Mode::kPassphrase : Mode::kPin;
    if (mode == 1)
        rule.length = length;
    else if (mode == 2)
        rule.words = length;
    else
        rule.pinLength = length;
    rule.lower = classes & kLower;
    rule.upper = classes & kUpper;
    rule.digits = classes & kDigits;
    rule.symbols = classes & kSymbols;
    rule.noLookAlikes = classes & kNoLookAlikes;
    rule.capitals = classes & kCapitals;
    rule.separator.clear();
    // The size checks above guarantee these reads succeed.
    for (uint8_t i = 0; i < separator; ++i) {
        uint16_t unit = 0;
        in.ReadU16(unit);
        rule.separator += static_cast<char16_t>(unit);
    }
    rule.symbolSet.clear();
    // Everything after the separator is the symbol set; the evenness check leaves no stray byte.
    while (in.Remaining() >= 2) {
        uint16_t unit = 0;
        in.ReadU16(unit);
        rule.symbolSet += static_cast<char16_t>(unit);
    }
    return true;
}

// An entry length is 16 bits, so a body over 65535 bytes fails instead of being cut.
bool WriteOne(RecordWriter& writer, uint8_t tag, const RecordWriter& body) {
    if (body.Length() > 0xFFFF)
        return false;
    return writer.WriteByte(tag) && writer.WriteU16(static_cast<uint16_t>(body.Length())) &&
           writer.WriteBytes(body.Data(), body.Length());
}

}  // namespace

// Exactly the state for which Write emits a count of 0 and no entries.
bool FieldAttributes::IsDefault() const {
    return what == ValueKind::kOther && input == InputMode::kText && !rule && flags == 0 &&
           unknown.empty();
}

bool FieldAttributes::operator==(const FieldAttributes& other) const {
    if (what != other.what || input != other.input || flags != other.flags ||
        unknown != other.unknown || rule.has_value() != other.rule.has_value())
        return false;
    // Rule contents are compared only when both sides have one.
    return !rule || SameRule(*rule, *other.rule);
}

// On failure, the attributes read before the bad entry stay set.
bool FieldAttributes::Read(RecordReader& reader) {
    *this = FieldAttributes{};
    uint8_t count = 0;
    if (!reader.ReadU8(count))
        return false;
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t tag = 0;
        uint16_t length = 0;
        // The length is checked against what remains before copying, so a truncated record fails
        // rather than reading past its end.
        if (!reader.ReadU8(tag) || !reader.ReadU16(length) || reader.Remaining() < length)
            return false;
        std::vector<uint8_t> bytes(length);
        reader.ReadBytes(bytes.data(), length);
        RecordReader body(bytes.data(), bytes.size());
        switch (tag) {
            case kTagWhat:
            case kTagInput:
            case kTagFlags:
                // A known single-byte tag of any other length fails the whole read; a repeated
                // known tag overwrites the earlier value.
                if (length != 1)
                    return false;
                if (tag == kTagWhat)
                    what = static_cast<ValueKind>(bytes[0]);
                else if (tag == kTagInput)
                    input = static_cast<InputMode>(bytes[0]);
                else
                    flags = bytes[0];
                break;
            case kTagRule: {
                Rule decoded;
                if (!DecodeRule(body, decoded))
                    return false;
                rule = std::move(decoded);
                break;
            }
            // Kept in read order. Write puts them after the known entries, so the order of entries
            // may change on a round trip.
            default:
                unknown.push_back(Raw{tag, std::move(bytes)});
        }
    }
    return true;
}

bool FieldAttributes::Write(RecordWriter& writer) const {
    RecordWriter what1, input1, rule1, flags1;
    size_t count = unknown.size();
    const bool hasWhat = what != ValueKind::kOther, hasInput = input != InputMode::kText;
    // The count must match the entries written below; e.g. a password with a rule and two unknown
    // entries counts 4.
    count += (hasWhat ? 1 : 0) + (hasInput ? 1 : 0) + (rule ? 1 : 0) + (flags != 0 ? 1 : 0);
    // Too many entries fail before anything is written.
    if (count > 255 || !writer.WriteByte(static_cast<uint8_t>(count)))
        return false;
    if (hasWhat &&
        !(what1.WriteByte(static_cast<uint8_t>(what)) && WriteOne(writer, kTagWhat, what1)))
        return false;
    if (hasInput &&
        !(input1.WriteByte(static_cast<uint8_t>(input)) && WriteOne(writer, kTagInput, input1)))
        return false;
    if (rule) {
        EncodeRule(*rule, rule1);
        if (!WriteOne(writer, kTagRule, rule1))
            return false;
    }
    if (flags != 0 && !(flags1.WriteByte(flags) && WriteOne(writer, kTagFlags, flags1)))
        return false;
    for (const Raw& raw : unknown) {
        if (raw.bytes.size() > 0xFFFF || !writer.WriteByte(raw.tag) ||
            !writer.WriteU16(static_cast<uint16_t>(raw.bytes.size())) ||
            !writer.WriteBytes(raw.bytes.data(), raw.bytes.size()))
            return false;
    }
    return true;
}
