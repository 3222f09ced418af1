/*
 * Turns UTF-16 little-endian file bytes into key and text assignments. ParseStringFile splits the
 * bytes into chunks of at most kMaxLineRead units, ending each after a line feed. ParseStringLine
 * parses each chunk into the table, which is only added to or overwritten, never cleared.
 */
#include "localization/StringFile.h"

namespace {

bool IsKeyChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

char16_t Unescape(char16_t c) {
    switch (c) {
        case u'n':
            return u'\n';
        case u'r':
            return u'\r';
        case u't':
            return u'\t';
        default:
            return c;
    }
}

}  // namespace

void ParseStringLine(std::u16string_view line, StringTable& table) {
    // The mark is removed from any line, not just the first, because each chunk is parsed on its
    // own.
    if (!line.empty() && line[0] == 0xFEFF)
        line.remove_prefix(1);
    const size_t end = line.find_first_of(u"\r\n");
    if (end != std::u16string_view::npos)
        line = line.substr(0, end);
    if (line.empty() || line[0] == u'#')
        return;

    size_t keyEnd = 0;
    while (keyEnd < line.size() && IsKeyChar(line[keyEnd]))
        ++keyEnd;
    // Keys are uppercase only, so a line that starts with a lowercase letter has no key and is
    // skipped.
    if (keyEnd == 0)
        return;
    size_t at = line.find(u'\t', keyEnd);
    if (at == std::u16string_view::npos)
        return;
    while (at < line.size() && line[at] == u'\t')
        ++at;

    std::u16string value;
    for (; at < line.size() && line[at] != u'\t'; ++at) {
        if (line[at] != u'\\') {
            value.push_back(line[at]);
        } else if (at + 1 < line.size()) {
            value.push_back(Unescape(line[++at]));
        }
    }
    // Key characters are ASCII, so the 8-bit key is the units narrowed.
    std::string key(keyEnd, '\0');
    for (size_t i = 0; i < keyEnd; ++i)
        key[i] = static_cast<char>(line[i]);
    table[key] = std::move(value);
}

void ParseStringFile(const void* bytes, size_t size, StringTable& table) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    // The last byte of an odd size never forms a unit; the bytes 0x41 0x00 give u'A'.
    const size_t units = size / 2;
    std::u16string line;
    size_t at = 0;
    while (at < units) {
        line.clear();
        // A line longer than kMaxLineRead continues as a new chunk, which only yields an
        // assignment if it starts like one.
        while (at < units && line.size() < kMaxLineRead) {
            const char16_t c = static_cast<char16_t>(p[2 * at] | (p[2 * at + 1] << 8));
            ++at;
            line.push_back(c);
            if (c == u'\n')
                break;
        }
        ParseStringLine(line, table);
    }
}
