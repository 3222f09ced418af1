/*
 * Tests ParseStringFile, which turns the bytes of a UTF-16 string file into a StringTable from key
 * to value. Two helpers build little-endian bytes, with or without a byte order mark, and parse
 * them. The tests run a table of single lines, then a whole file with a repeated key, then lines
 * longer than kMaxLineRead, then empty and odd-length input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localization/StringFile.h"

namespace {

// The file bytes of UTF-16 text: little-endian units.
std::vector<uint8_t> FileBytes(const std::u16string& text, bool bom = true) {
    std::vector<uint8_t> out;
    if (bom)
        out = {0xFF, 0xFE};
    for (char16_t c : text) {
        // Low byte first: u'A' (0x0041) becomes 0x41, 0x00.
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

StringTable Parse(const std::u16string& text, bool bom = true) {
    StringTable table;
    const auto bytes = FileBytes(text, bom);
    ParseStringFile(bytes.data(), bytes.size(), table);
    return table;
}

TEST(StringFile, LinesDefineKeysOrAreSkipped) {
    struct Case {
        const char* what;
        std::u16string line;
        const char* key;  // null: the line defines nothing
        std::u16string value;
    };
    const Case cases[] = {
        {"plain", u"IDS_A\tHello", "IDS_A", u"Hello"},
        {"several tabs", u"IDS_A\t\t\tHello", "IDS_A", u"Hello"},
        {"text between key and tab is ignored", u"IDS_A  some words\tHello", "IDS_A", u"Hello"},
        {"no tab after the key", u"IDS_A  Hello", nullptr, u""},
        {"empty value", u"IDS_A\t", "IDS_A", u""},
        {"second tab ends the value", u"IDS_A\tone\ttwo", "IDS_A", u"one"},
        {"leading space", u" IDS_A\tHello", nullptr, u""},
        {"leading tab", u"\tIDS_A\tHello", nullptr, u""},
        {"lower-case start", u"ids_a\tHello", nullptr, u""},
        {"comment", u"#IDS_A\tHello", nullptr, u""},
        {"key ends at a lower-case letter", u"IDS_abc\tHello", "IDS_", u"Hello"},
        {"digits in the key", u"IDS_LOCK_TIME30\t30 s", "IDS_LOCK_TIME30", u"30 s"},
        {"carriage return cuts the line", u"IDS_A\tHel\rlo", "IDS_A", u"Hel"},
        {"escapes", u"IDS_A\ta\\nb\\rc\\td\\\\e\\qf", "IDS_A", u"a\nb\rc\td\\eqf"},
        {"escaped tab keeps the value going", u"IDS_A\ta\\\tb", "IDS_A", u"a\tb"},
        {"backslash at the end adds nothing", u"IDS_A\tabc\\", "IDS_A", u"abc"},
        {"non-ASCII text", u"IDS_A\t\u041E\u0442\u043C\u0435\u043D\u0430", "IDS_A",
         u"\u041E\u0442\u043C\u0435\u043D\u0430"},
    };
    for (const auto& c : cases) {
        // Each case line gets a CR LF ending, so the expected values also show that the line end
        // never reaches the value.
        const StringTable table = Parse(c.line + u"\r\n");
        if (!c.key) {
            EXPECT_TRUE(table.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(table.size(), 1u) << c.what;
        ASSERT_EQ(table.count(c.key), 1u) << c.what;
        EXPECT_EQ(table.at(c.key), c.value) << c.what;
    }
}

TEST(StringFile, ByteOrderMarkIsDroppedAndLastAssignmentWins) {
    const StringTable table =
        Parse(u"IDS_A\tfirst\r\n\r\n# a comment\r\nIDS_B\tb\nIDS_A\tsecond\n", true);
    EXPECT_EQ(table.at("IDS_A"), u"second");
    EXPECT_EQ(table.at("IDS_B"), u"b");
    // Without a mark the first line is read the same way.
    EXPECT_EQ(Parse(u"IDS_A\tx", false).at("IDS_A"), u"x");
    // A mark in the middle of the file starts a line as well.
    EXPECT_EQ(Parse(u"IDS_A\tx\n\uFEFFIDS_C\ty").at("IDS_C"), u"y");
}

TEST(StringFile, LongLinesAreReadInPiecesOf4095Characters) {
    // The first piece ends after 4095 characters; the rest is read as a new
    // line, which here starts with a key of its own.
    std::u16string line = u"IDS_LONG\t";
    // Pads the line to exactly kMaxLineRead characters. With 4095, the 9 characters of key and tab
    // leave 4086 x's, which is the value size checked below. IDS_TAIL then starts the next piece.
    line += std::u16string(kMaxLineRead - line.size(), u'x');
    line += u"IDS_TAIL\ttail\n";
    const StringTable table = Parse(line, false);
    ASSERT_EQ(table.count("IDS_LONG"), 1u);
    EXPECT_EQ(table.at("IDS_LONG").size(), kMaxLineRead - 9);
    EXPECT_EQ(table.at("IDS_TAIL"), u"tail");

    // Exactly 4095 characters and a line feed: one line, nothing more.
    std::u16string exact = u"IDS_X\t" + std::u16string(kMaxLineRead - 6, u'y') + u"\n";
    const StringTable one = Parse(exact, false);
    EXPECT_EQ(one.size(), 1u);
}

TEST(StringFile, OddTrailingByteAndEmptyInputAreHarmless) {
    StringTable table;
    // A null buffer of length 0 must add nothing.
    ParseStringFile(nullptr, 0, table);
    EXPECT_TRUE(table.empty());
    auto bytes = FileBytes(u"IDS_A\tx");
    // The extra byte makes the length odd. The half unit at the end must be dropped without
    // disturbing the complete line before it.
    bytes.push_back(0x41);
    ParseStringFile(bytes.data(), bytes.size(), table);
    EXPECT_EQ(table.at("IDS_A"), u"x");
}

}  // namespace
