// CSV as RFC 4180 describes it: comma-separated fields, fields in double
// quotes may hold commas, quotes (doubled) and line breaks. Lines end with
// CRLF or LF. The reader is strict: a quote inside an unquoted field or text
// after a closing quote is an error with its line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct CsvRecord {
    size_t line = 0;  // where the record starts
    std::vector<std::u16string> fields;
};

// Parses the whole text (UTF-8, an optional byte-order mark). Throws
// CliError (exit 65) naming `file` and the line. A last line without a line
// break is a record; blank lines are skipped.
std::vector<CsvRecord> ParseCsv(std::string_view text, const std::string& file);

// One field, quoted when it holds a comma, a quote or a line break (or
// starts or ends with a blank).
std::string CsvField(std::u16string_view text);

}  // namespace cli
