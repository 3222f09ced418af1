// Reading the readable resource sources: UTF-8 text files, line by line,
// with "#" comments and blank lines skipped, and errors that name the line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rescomp {

struct SourceLine {
    std::string file;
    int number = 0;
    std::string text;  // without the line end; leading spaces kept
};

class SourceError : public std::runtime_error {
public:
    SourceError(const SourceLine& line, const std::string& what)
        : std::runtime_error(line.file + ":" + std::to_string(line.number) + ": " + what) {}
    explicit SourceError(const std::string& what) : std::runtime_error(what) {}
};

// The non-blank, non-comment lines of a UTF-8 file; throws when unreadable.
std::vector<SourceLine> ReadSourceLines(const std::string& path);
// The whole file as bytes; throws when unreadable.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Throws on malformed UTF-8.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Trim(const std::string& text);
// Splits at runs of spaces and tabs.
std::vector<std::string> Words(const std::string& text);
// A decimal or 0x hexadecimal number; throws SourceError for the line.
long ParseNumber(const SourceLine& line, const std::string& word);

}  // namespace rescomp
