/*
 * Parses CSV text into records of UTF-16 fields, and writes one field back out with quoting where
 * needed. ParseCsv walks the text once, keeping a byte position and a line counter. The outer loop
 * makes one record per line, skipping blank lines. The inner loop reads fields until an unquoted
 * line break or the end of the text. Each field's bytes are gathered raw and decoded from UTF-8
 * only once the field is complete. CsvField does the reverse: it decides on quoting from the
 * UTF-16 text, then escapes the UTF-8 bytes.
 */
#include "cli/Csv.h"

#include "cli/CliError.h"
#include "cli/Text.h"

namespace cli {

std::vector<CsvRecord> ParseCsv(std::string_view text, const std::string& file) {
    // Drops the byte-order mark the header allows, so the first field does not begin with it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<CsvRecord> records;
    size_t pos = 0;
    size_t line = 1;
    // Errors name `at`, the line where the field began, which for a quoted field can be earlier
    // than the current line.
    auto decode = [&](std::string_view bytes, size_t at) {
        std::u16string out;
        if (!DecodeUtf8(bytes, out))
            throw BadInput(file, at, "text that is not UTF-8");
        return out;
    };
    while (pos < text.size()) {
        CsvRecord record;
        record.line = line;
        // A blank line between records is no record.
        if (text[pos] == '\n' ||
            (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')) {
            pos += text[pos] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        for (;;) {
            std::string raw;
            // A quoted field may span lines, so its start is kept for the missing-quote error.
            const size_t fieldLine = line;
            if (pos < text.size() && text[pos] == '"') {
                ++pos;
                for (;;) {
                    if (pos >= text.size())
                        throw BadInput(file, fieldLine, "a quoted field without its closing quote");
                    const char c = text[pos];
                    if (c == '"') {
                        // A doubled quote inside quotes stands for one quote and does not end the
                        // field.
                        if (pos + 1 < text.size() && text[pos + 1] == '"') {
                            raw += '"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    if (c == '\n')
                        ++line;
                    raw += c;
                    ++pos;
                }
                // Only a comma, LF, CRLF or the end may follow a closing quote: "ab"c fails here.
                if (pos < text.size() && text[pos] != ',' && text[pos] != '\n' &&
                    !(text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n'))
                    throw BadInput(file, line, "text after the closing quote of a field");
            } else {
                while (pos < text.size() && text[pos] != ',' && text[pos] != '\n') {
                    if (text[pos] == '"')
                        throw BadInput(file, line, "a quote inside an unquoted field");
                    // A CR is allowed only as the start of CRLF; that CR ends the field and is
                    // consumed below.
                    if (text[pos] == '\r' && !(pos + 1 < text.size() && text[pos + 1] == '\n'))
                        throw BadInput(file, line, "a lone carriage return outside quotes");
                    if (text[pos] == '\r')
                        break;
                    raw += text[pos++];
                }
            }
            record.fields.push_back(decode(raw, fieldLine));
            // A comma always starts another field, so "a,\n" gives the fields "a" and "", the
            // empty one read on the next pass.
            if (pos < text.size() && text[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < text.size() && text[pos] == '\r')
                ++pos;
            if (pos < text.size() && text[pos] == '\n') {
                ++pos;
                ++line;
            }
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::string CsvField(std::u16string_view text) {
    // Leading or trailing blanks are quoted so that a reader that trims them keeps them.
    bool quote = !text.empty() && (text.front() == u' ' || text.back() == u' ');
    for (char16_t c : text)
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
            quote = true;
    const std::string utf8 = EncodeUtf8(text);
    if (!quote)
        return utf8;
    std::string out = "\"";
    // Doubling quote bytes in the UTF-8 is enough, because a quote byte never occurs inside a
    // multibyte sequence.
    for (char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace cli
