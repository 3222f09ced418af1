// The string and brand file format: UTF-16 little-endian text, one
// "KEY<TAB>text" assignment per line.
//
// Lines end after a line feed; at most kMaxLineRead units are taken at a
// time, so a longer line is read as several lines. A byte-order mark at the
// start of a line is dropped; the line is cut at its first CR and LF. Empty
// lines and lines starting with "#" are skipped. The key is the run of A-Z,
// 0-9 and "_" at the very start of the line (a line starting with anything
// else has no key). The first tab after the key starts the value: anything
// between key and tab is ignored, further tabs are skipped, and the value
// runs to the next tab or the end of the line. In the value "\n", "\r" and
// "\t" give LF, CR and tab, a backslash before any other character gives
// that character, and a backslash at the end of the line adds nothing.
// Later assignments of a key replace earlier ones.
#pragma once

#include <cstddef>
#include <map>
#include <string>

using StringTable = std::map<std::string, std::u16string>;

constexpr size_t kMaxLineRead = 4095;

// Parses the bytes of a file (an odd last byte is ignored) into table.
void ParseStringFile(const void* bytes, size_t size, StringTable& table);
// Parses one line (already cut to its read size) into table.
void ParseStringLine(std::u16string_view line, StringTable& table);
