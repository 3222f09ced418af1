// A small strict JSON reader (RFC 8259) and the escaping the writers use.
// Strings are kept as UTF-16, so "\ud800" escapes of unpaired surrogates
// survive a round trip. Every value remembers its line for error messages.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

struct JsonMember;

class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type = Type::Null;
    size_t line = 0;
    bool boolean = false;
    double number = 0;
    std::string numberText;  // as written
    std::u16string text;
    std::vector<JsonValue> items;
    // In the order written; a key given twice is refused by the reader.
    std::vector<JsonMember> members;

    bool Is(Type t) const { return type == t; }
    // The member's value, or null when absent.
    const JsonValue* Find(std::string_view key) const;
};

struct JsonMember {
    std::string name;
    JsonValue value;
};

// Parses the whole text. Throws CliError (exit 65) naming `file`, the line
// and the reason for anything that is not one complete JSON value: trailing
// commas, comments, bad escapes, control characters in strings, invalid
// UTF-8, duplicate keys, nesting deeper than 64, objects of more than 1024
// members.
JsonValue ParseJson(std::string_view text, const std::string& file);

// text as a JSON string literal (with quotes): valid pairs as UTF-8,
// unpaired surrogates and control characters as \u escapes.
std::string JsonString(std::u16string_view text);

}  // namespace cli
