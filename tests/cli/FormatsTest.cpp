// The readers and writers under the import and export: strict JSON, CSV
// with quoted multi-line fields, and fitting long values into fields.
#include <gtest/gtest.h>

#include "cli/CardBuilder.h"
#include "cli/CliError.h"
#include "cli/Csv.h"
#include "cli/Json.h"
#include "cli/Text.h"
#include "model/Card.h"

using namespace cli;

namespace {

// The line a CliError names ("file:LINE: reason"), or 0.
size_t ErrorLine(const std::function<void()>& parse, std::string* reason = nullptr) {
    // Only a CliError is caught; any other exception leaves the test. A parse that does not throw
    // returns 0, which no expected line (all counted from 1) matches.
    try {
        parse();
    } catch (const CliError& e) {
        // Every parse error must carry the bad-input exit code, not just any code.
        EXPECT_EQ(e.Code(), kExitBadInput);
        const std::string text = e.what();
        // The line sits between the first two colons. "f:3: unexpected character" gives first = 1,
        // second = 3, line text "3", and reason " unexpected character" with its leading space,
        // which the find-based checks tolerate.
        const size_t first = text.find(':');
        const size_t second = text.find(':', first + 1);
        if (reason)
            *reason = text.substr(second + 1);
        return std::stoul(text.substr(first + 1, second - first - 1));
    }
    return 0;
}

}  // namespace

TEST(Json, ReadsEveryKindOfValueAndEscapes) {
    // The input opens with a UTF-8 byte order mark that must be skipped. "s" holds every JSON
    // escape, a surrogate pair escape, a lone high surrogate escape followed by x, and a raw
    // two-byte UTF-8 character.
    const JsonValue v = ParseJson(
        "\xEF\xBB\xBF{\"a\": [1, -2.5e3, true, false, null],\n \"s\": \"q\\\"\\\\\\/\\b\\f\\n\\r\\t"
        "\\u00e9\\ud83d\\ude00\\ud800x\xC3\xA9\"}",
        "f");
    ASSERT_TRUE(v.Is(JsonValue::Type::Object));
    const JsonValue* a = v.Find("a");
    ASSERT_TRUE(a && a->items.size() == 5);
    // -2.5e3 must read as -2500.
    EXPECT_EQ(a->items[1].number, -2500);
    EXPECT_TRUE(a->items[2].boolean);
    EXPECT_TRUE(a->items[4].Is(JsonValue::Type::Null));
    // A lone surrogate escape is kept as the unit it names.
    EXPECT_EQ(v.Find("s")->text, u"q\"\\/\b\f\n\r\t\u00e9\U0001F600\xD800x\u00e9");
    EXPECT_EQ(v.Find("s")->line, 2u);
}

TEST(Json, RefusesWhatIsNotStrictJsonWithItsLine) {
    struct Case {
        const char* text;
        size_t line;
        const char* why;
    };
    const Case cases[] = {
        {"{\"a\": 1,}", 1, "member name"},
        {"[1,\n2,\n]", 3, "unexpected character"},
        {"{\"a\": 1}\n// note", 2, "after the end"},
        {"{\"a\": 1, \"a\": 2}", 1, "given twice"},
        {"\"tab\there\"", 1, "control character"},
        {"\"line\nbreak\"", 1, "line break"},
        {"\"\\x\"", 1, "unknown escape"},
        {"\"\\u12G4\"", 1, "malformed \\u"},
        {"\"\xC3\x28\"", 1, "not UTF-8"},
        {"\"\xED\xA0\x80\"", 1, "not UTF-8"},  // an encoded surrogate
        {"\n\n[01]", 3, "start with 0"},
        {"[1.]", 1, "malformed number"},
        {"[1e999]", 1, "out of range"},
        {"{\"a\": tru}", 1, "unexpected character"},
        {"\n[\"open", 2, "closing quote"},
        {"", 1, "end of the file"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(ErrorLine([&] { ParseJson(c.text, "f"); }, &reason), c.line) << c.text;
        EXPECT_NE(reason.find(c.why), std::string::npos) << c.text << " -> " << reason;
    }
    std::string deep(100, '[');
    EXPECT_EQ(ErrorLine([&] { ParseJson(deep, "f"); }), 1u);
}

TEST(Json, StringsWrittenReadBackUnitForUnit) {
    const std::u16string texts[] = {u"",
                                    u"plain",
                                    u"\"quotes\" and \\ back",
                                    u"two\nlines\r\n\ttab \x01 ctl",
                                    u"\u00fc\u4e2d\U0001F511",
                                    std::u16string(u"lone \xDC00 low and high \xD800")};
    for (const std::u16string& text : texts) {
        // The literal must stay on one line, so line breaks, quotes, backslashes, control units
        // and lone surrogates are all escaped. It must parse back to the very same UTF-16 units.
        const std::string literal = JsonString(text);
        EXPECT_EQ(literal.find('\n'), std::string::npos);
        EXPECT_EQ(ParseJson(literal, "f").text, text) << literal;
    }
}

TEST(Csv, QuotedFieldsHoldCommasQuotesAndLineBreaks) {
    const auto rows = ParseCsv(
        "a,\"b,1\",\"say \"\"hi\"\"\"\r\n"
        "\"multi\r\nline\nnote\",,\"\"\n"
        "\n"
        "last,\xD0\x96",
        "f");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].fields, (std::vector<std::u16string>{u"a", u"b,1", u"say \"hi\""}));
    EXPECT_EQ(rows[1].fields, (std::vector<std::u16string>{u"multi\r\nline\nnote", u"", u""}));
    EXPECT_EQ(rows[1].line, 2u);
    EXPECT_EQ(rows[2].line, 6u);  // lines inside the quoted field count
    EXPECT_EQ(rows[2].fields, (std::vector<std::u16string>{u"last", u"\u0416"}));
}

TEST(Csv, RefusesMalformedFieldsWithTheirLine) {
    struct Case {
        const char* text;
        size_t line;
    };
    const Case cases[] = {
        {"a,b\nc,\"open\nstill open", 2},
        {"a,b\"c\n", 1},
        {"\"a\"b,c\n", 1},
        {"a\n\"x\ny\"z\n", 3},
        {"a,\xFF\n", 1},
        {"a\rb\n", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorLine([&] { ParseCsv(c.text, "f"); }), c.line) << c.text;
}

TEST(Csv, WrittenFieldsReadBack) {
    // Each text needs different handling from CsvField: none, quoting for the comma, doubled
    // quotes, a quoted line break, and spaces that must survive.
    const std::u16string texts[] = {u"plain", u"a,b", u"\"q\"", u"multi\nline", u" padded "};
    std::string line;
    for (const std::u16string& text : texts)
        line += (line.empty() ? "" : ",") + CsvField(text);
    // The trailing CRLF ends the single row without adding an empty one.
    const auto rows = ParseCsv(line + "\r\n", "f");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fields, std::vector<std::u16string>(std::begin(texts), std::end(texts)));
}

TEST(FitCard, LongValuesContinueInFieldsOfTheSameNameAndKind) {
    PlannedCard card;
    // 254 letters and then a pair: the pair must not be split at 255.
    std::u16string value(254, u'a');
    value += u"\U0001F511";
    value += std::u16string(300, u'b');
    card.fields = {{1, u"Code", value}, {0, u"Other", u"short"}};
    // FitCard cuts each value to at most 255 UTF-16 units, never between the halves of a surrogate
    // pair. The rest goes into new fields with the same name and kind, right after the original.
    // Here 556 units become 254, 255 (the pair plus 253 b) and 47 b, so "Other" moves to index 3.
    FitCard(card, u"Note");
    ASSERT_EQ(card.fields.size(), 4u);
    EXPECT_EQ(card.fields[0].value, std::u16string(254, u'a'));
    EXPECT_EQ(card.fields[1].value.size(), 255u);
    EXPECT_EQ(card.fields[1].value.substr(0, 2), u"\U0001F511");
    std::u16string joined;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(card.fields[i].name, u"Code");
        EXPECT_EQ(card.fields[i].kind, 1);
        joined += card.fields[i].value;
    }
    EXPECT_EQ(joined, value);
    EXPECT_EQ(card.fields[3].value, u"short");
}

TEST(FitCard, ALongNoteContinuesInTextFieldsAfterTheOthers) {
    PlannedCard card;
    card.fields = {{0, u"Site", u"x"}};
    std::u16string note;
    // Each line is 7 units, so the loop stops at 229 lines and 1603 units.
    for (int i = 0; note.size() < 1600; ++i)
        note += u"line " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\n";
    card.note = note;
    FitCard(card, u"Notiz");
    // The note keeps its first Card::kMaxNote units. The rest follows, after the existing "Site"
    // field, in kind-0 fields named by FitCard's second argument.
    EXPECT_EQ(card.note.size(), Card::kMaxNote);
    std::u16string rest;
    for (size_t i = 1; i < card.fields.size(); ++i) {
        EXPECT_EQ(card.fields[i].name, u"Notiz");
        EXPECT_EQ(card.fields[i].kind, 0);
        EXPECT_LE(card.fields[i].value.size(), 255u);
        rest += card.fields[i].value;
    }
    EXPECT_EQ(card.note + rest, note);
}

TEST(FolderNames, TrimmedShortenedWithAWarningOrTheFallback) {
    std::vector<std::string> warnings;
    // Ordinary spaces and U+3000 are trimmed. A name of only white space becomes the fallback
    // without a warning. A 300-unit name is cut to 254 units with exactly one warning.
    EXPECT_EQ(FolderName(u"  Email  ", u"Root", warnings), u"Email");
    EXPECT_EQ(FolderName(u" \u3000 ", u"Root", warnings), u"Root");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(FolderName(std::u16string(300, u'x'), u"Root", warnings).size(), 254u);
    EXPECT_EQ(warnings.size(), 1u);
}
