/*
 * Reads source files into numbered lines, decodes their UTF-8 into UTF-16, and splits and parses
 * the words of a line, reporting failures as SourceError. ReadSourceLines builds on ReadFileBytes
 * and Trim, and ParseNumber ties its error to the SourceLine the word came from.
 */
#include "tools/rescomp/SourceText.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace rescomp {

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SourceError("cannot read " + path);
    // The whole stream is copied byte for byte, and binary mode keeps CR characters, which
    // ReadSourceLines strips itself.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // One check after the write covers both a file that could not be opened and a failed write,
    // since writing to a failed stream fails too.
    if (!out)
        throw SourceError("cannot write " + path);
}

std::vector<SourceLine> ReadSourceLines(const std::string& path) {
    std::istringstream in(ReadFileBytes(path));
    std::vector<SourceLine> lines;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        // Counted before the skip tests, so numbers stay those of the file even across blank and
        // comment lines.
        ++number;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        const std::string trimmed = Trim(text);
        // Only a # that is the first non-blank character makes a comment; the stored text keeps
        // its leading spaces.
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        lines.push_back({path, number, text});
    }
    return lines;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        uint32_t c = 0;
        size_t extra = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            throw SourceError("malformed UTF-8");
        }
        // With no continuation bytes this never holds; otherwise it rejects a sequence cut short
        // by the end of the text, e.g. a 3-byte lead at i 0 in a 2-byte text gives 2 >= 2.
        if (i + extra >= text.size() + (extra ? 0 : 1))
            throw SourceError("malformed UTF-8");
        for (size_t k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80)
                throw SourceError("malformed UTF-8");
            c = (c << 6) | (cont & 0x3F);
        }
        i += extra + 1;
        // Code points above 0xFFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        out.push_back(word);
    return out;
}

long ParseNumber(const SourceLine& line, const std::string& word) {
    try {
        size_t used = 0;
        // Base 0 reads 0x as hexadecimal and a leading 0 as octal. A word with trailing characters
        // such as "12a" stops at 2 of 3 characters, and it ends in the SourceError below, as a
        // range or format exception does.
        const long value = std::stol(word, &used, 0);
        if (used == word.size())
            return value;
    } catch (const std::exception&) {
    }
    throw SourceError(line, "not a number: " + word);
}

}  // namespace rescomp
