#include "cli/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "cli/CliError.h"
#include "cli/TerminalText.h"
#include "cli/Text.h"

namespace cli {

namespace {

// Value(0) is the top value, so a value inside 65 enclosing arrays or objects is refused; this
// bounds the recursion of Value.
constexpr int kMaxDepth = 64;
// No file the importers take has objects of more than a few dozen members.
constexpr size_t kMaxMembers = 1024;

class Parser {
public:
    Parser(std::string_view text, const std::string& file) : s_(text), file_(file) {}

    JsonValue Document() {
        // A UTF-8 byte order mark is skipped; it changes no line number.
        if (s_.substr(0, 3) == "\xEF\xBB\xBF")
            pos_ = 3;
        Skip();
        JsonValue v = Value(0);
        Skip();
        if (pos_ != s_.size())
            Fail("text after the end of the JSON value");
        return v;
    }

private:
    [[noreturn]] void Fail(const std::string& why) { throw BadInput(file_, line_, why); }

    // Only '\n' advances the line, so CRLF and LF files number their lines alike, and a lone '\r'
    // is blank space that starts no line.
    void Skip() {
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '\n')
                ++line_;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++pos_;
        }
    }

    bool Eat(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Dispatches on the first character. v.line is set before any member or item is read, so a
    // container reports the line of its opening bracket.
    JsonValue Value(int depth) {
        if (depth > kMaxDepth)
            Fail("nested deeper than 64 levels");
        if (pos_ >= s_.size())
            Fail("unexpected end of the file");
        JsonValue v;
        v.line = line_;
        const char c = s_[pos_];
        if (c == '{') {
            ++pos_;
            v.type = JsonValue::Type::Object;
            Skip();
            if (Eat('}'))
                return v;
            std::unordered_set<std::string> names;  // duplicates found in linear time
            for (;;) {
                Skip();
                if (pos_ >= s_.size() || s_[pos_] != '"')
                    Fail("expected a member name in quotes");
                // The check runs before the 1025th name is read, so an object of exactly 1024
                // members passes.
                if (v.members.size() == kMaxMembers)
                    Fail("an object of more than " + std::to_string(kMaxMembers) + " members");
                const size_t keyLine = line_;
                const std::u16string name = String();
                const std::string key = EncodeUtf8(name);
                if (!names.insert(key).second) {
                    line_ = keyLine;
                    Fail("the member \"" + TerminalText(name) + "\" is given twice");
                }
                Skip();
                if (!Eat(':'))
                    Fail("expected ':' after a member name");
                Skip();
                // Members are kept in the order written; Find scans them linearly, and the 1024
                // cap keeps that scan short.
                v.members.push_back(JsonMember{key, Value(depth + 1)});
                Skip();
                if (Eat(','))
                    continue;
                if (Eat('}'))
                    return v;
                Fail("expected ',' or '}' in an object");
            }
        }
        if (c == '[') {
            ++pos_;
            v.type = JsonValue::Type::Array;
            Skip();
            if (Eat(']'))
                return v;
            for (;;) {
                Skip();
                // Array items are not counted the way object members are; only the depth limit
                // applies to them.
                v.items.push_back(Value(depth + 1));
                Skip();
                if (Eat(','))
                    continue;
                if (Eat(']'))
                    return v;
                Fail("expected ',' or ']' in an array");
            }
        }
        if (c == '"') {
            v.type = JsonValue::Type::String;
            v.text = String();
            return v;
        }
        // Word matches the letters only, so in "trueX" the X is left over and the caller fails at
        // it.
        if (Word("true")) {
            v.type = JsonValue::Type::Bool;
            v.boolean = true;
            return v;
        }
        if (Word("false")) {
            v.type = JsonValue::Type::Bool;
            return v;
        }
        // null keeps the default Type::Null, with no other field set.
        if (Word("null"))
            return v;
        if (c == '-' || (c >= '0' && c <= '9')) {
            v.type = JsonValue::Type::Number;
            Number(v);
            return v;
        }
        Fail(std::string("unexpected character '") + c + "'");
    }

    // substr clips at the end of the text, so a short tail such as "nu" never matches.
    bool Word(std::string_view w) {
        if (s_.substr(pos_, w.size()) != w)
            return false;
        pos_ += w.size();
        return true;
    }

    // Checks the RFC 8259 number grammar by hand before strtod: an optional minus, then 0 or
    // digits not starting with 0, then an optional fraction and exponent that each need a digit.
    // So "-", "01", "1." and "1e+" fail, while "-0.5E3" passes.
    void Number(JsonValue& v) {
        const size_t start = pos_;
        auto digits = [&] {
            const size_t from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9')
                ++pos_;
            return pos_ - from;
        };
        Eat('-');
        if (Eat('0')) {
            if (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9')
                Fail("a number must not start with 0");
        } else if (digits() == 0) {
            Fail("a malformed number");
        }
        if (Eat('.') && digits() == 0)
            Fail("a malformed number");
        if (Eat('e') || Eat('E')) {
            if (!Eat('+'))
                Eat('-');
            if (digits() == 0)
                Fail("a malformed number");
        }
        // numberText keeps the spelling, so 1.50 stays "1.50" although number holds 1.5.
        v.numberText = std::string(s_.substr(start, pos_ - start));
        v.number = std::strtod(v.numberText.c_str(), nullptr);
        // strtod gives infinity past the double range, so a number such as 1e400 is refused here
        // rather than kept.
        if (!std::isfinite(v.number))
            Fail("a number out of range");
    }

    // Reads exactly four hex digits of either case and returns a value from 0 to 0xFFFF; for
    // example "00e9" gives 0xE9.
    unsigned Hex4() {
        if (pos_ + 4 > s_.size())
            Fail("a truncated \\u escape");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = s_[pos_++];
            value <<= 4;
            if (h >= '0' && h <= '9')
                value |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                value |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                value |= static_cast<unsigned>(h - 'A' + 10);
            else
                Fail("a malformed \\u escape");
        }
        return value;
    }

    // Called with pos_ on the opening quote. Plain bytes build up as a run, and the run is checked
    // as UTF-8 only when an escape or the closing quote ends it, so escape sequences never reach
    // DecodeUtf8. A newline never gets past the control-character check, so line_ does not change
    // inside a string.
    std::u16string String() {
        ++pos_;  // the opening quote
        std::u16string out;
        size_t runStart = pos_;
        auto flush = [&] {
            std::u16string part;
            size_t bad = 0;
            if (!DecodeUtf8(s_.substr(runStart, pos_ - runStart), part, &bad))
                Fail("text that is not UTF-8");
            out += part;
        };
        for (;;) {
            if (pos_ >= s_.size())
                Fail("a string without its closing quote");
            const auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                flush();
                ++pos_;
                return out;
            }
            if (c < 0x20)
                Fail(c == '\n' ? "a line break inside a string (write \\n)"
                               : "a control character inside a string");
            if (c != '\\') {
                ++pos_;
                continue;
            }
            flush();
            ++pos_;
            if (pos_ >= s_.size())
                Fail("a string without its closing quote");
            const char e = s_[pos_++];
            switch (e) {
                case '"':
                    out += u'"';
                    break;
                case '\\':
                    out += u'\\';
                    break;
                case '/':
                    out += u'/';
                    break;
                case 'b':
                    out += u'\b';
                    break;
                case 'f':
                    out += u'\f';
                    break;
                case 'n':
                    out += u'\n';
                    break;
                case 'r':
                    out += u'\r';
                    break;
                case 't':
                    out += u'\t';
                    break;
                case 'u':
                    out += static_cast<char16_t>(Hex4());
                    break;
                default:
                    Fail(std::string("an unknown escape \\") + e);
            }
            // The next raw run starts right after the escape.
            runStart = pos_;
        }
    }

    std::string_view s_;
    const std::string& file_;
    size_t pos_ = 0;
    size_t line_ = 1;
};

}  // namespace

// Returns the first member of that name by a linear scan; the reader refuses duplicates, so the
// first is the only one.
const JsonValue* JsonValue::Find(std::string_view key) const {
    for (const auto& [name, value] : members)
        if (name == key)
            return &value;
    return nullptr;
}

JsonValue ParseJson(std::string_view text, const std::string& file) {
    return Parser(text, file).Document();
}

// Leaves runs of plain units in place and flushes them as UTF-8 only when a unit needs escaping,
// so ordinary text is encoded in a few calls.
std::string JsonString(std::u16string_view text) {
    std::string out = "\"";
    size_t runStart = 0;
    auto flush = [&](size_t end) { out += EncodeUtf8(text.substr(runStart, end - runStart)); };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        // A high surrogate followed by a low one is a valid pair. Both stay in the run and are
        // encoded together as one four-byte UTF-8 character.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        // A control character, a quote, a backslash or a lone surrogate ends the run; that unit
        // itself is written as an escape.
        if (c >= 0x20 && c != u'"' && c != u'\\' && !high && !low)
            continue;
        flush(i);
        runStart = i + 1;
        switch (c) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            default: {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out += escape;
            }
        }
    }
    flush(text.size());
    return out + "\"";
}

}  // namespace cli
