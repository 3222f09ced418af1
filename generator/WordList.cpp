/*
 * Loads and checks a passphrase word list. Load reads at most one byte beyond kMaxBytes and hands
 * the text to Parse, which splits it into lines, trims blanks and dice digits, checks each word
 * and collects the words. Only a list that passes every check replaces words_ (in file order, for
 * At) and sorted_ (for Contains), so a failure keeps the earlier list. WordListFor picks a shipped
 * file from the low ten bits of a language id.
 */
#include "generator/WordList.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/gfx/Utf.h"

namespace generator {

namespace {

bool Fail(std::string* error, std::string why) {
    if (error)
        *error = std::move(why);
    return false;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool ValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int more = 0;
        char32_t cp = 0, min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (i + more >= s.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // An overlong form such as C0 80 decodes to 0, below its minimum 0x80, and is refused; a
        // lead byte whose continuation would pass the end was refused just above.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

}  // namespace

bool WordList::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(error, "cannot open " + path);
    std::string text;
    // Asking for one byte more than kMaxBytes tells an oversized file apart from one of exactly
    // kMaxBytes without reading all of it. A short file only sets failbit at end of file, not
    // badbit, and gcount then gives its length.
    text.resize(kMaxBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad())
        return Fail(error, "cannot read " + path);
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxBytes)
        return Fail(error, path + " is larger than a word list can be");
    return Parse(text, error);
}

bool WordList::Parse(std::string_view text, std::string* error) {
    std::vector<std::u16string> words;
    size_t lineNumber = 0;
    while (!text.empty()) {
        // When there is no newline, find gives npos and it becomes the text's size, so a last line
        // without a newline is taken whole and the text is emptied.
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNumber;
        while (!line.empty() && IsBlank(line.back()))
            line.remove_suffix(1);
        while (!line.empty() && IsBlank(line.front()))
            line.remove_prefix(1);
        // The dice digits of a five-dice list, then a blank.
        size_t digits = 0;
        // "11111\tabacus" becomes "abacus", but a line of digits alone, or digits with no blank
        // after them as in "123abc", is kept whole as the word.
        while (digits < line.size() && line[digits] >= '1' && line[digits] <= '6')
            ++digits;
        if (digits > 0 && digits < line.size() && IsBlank(line[digits])) {
            line.remove_prefix(digits);
            while (!line.empty() && IsBlank(line.front()))
                line.remove_prefix(1);
        }
        if (line.empty())
            continue;
        // lineNumber also counts skipped lines, so a message names the line as it stands in the
        // file.
        const std::string where = "line " + std::to_string(lineNumber);
        if (!ValidUtf8(line))
            return Fail(error, where + " is not UTF-8");
        if (std::any_of(line.begin(), line.end(), [](char c) { return IsBlank(c) || c == '\0'; }))
            return Fail(error, where + " holds more than one word");
        std::u16string word = platform::Utf8ToUtf16(line);
        // kMaxWord is compared with UTF-16 units, so a character outside the Basic Multilingual
        // Plane counts as two.
        if (word.size() > kMaxWord)
            return Fail(error, where + " holds a word that is too long");
        words.push_back(std::move(word));
    }
    if (words.size() < kMinWords)
        return Fail(error, "the list holds fewer than two words");
    std::vector<std::u16string> sorted = words;
    std::sort(sorted.begin(), sorted.end());
    // The repeat reported is the first one in sorted order, not in file order.
    const auto repeat = std::adjacent_find(sorted.begin(), sorted.end());
    if (repeat != sorted.end())
        return Fail(error, "the word \"" + platform::Utf16ToUtf8(*repeat) + "\" appears twice");
    words_ = std::move(words);
    sorted_ = std::move(sorted);
    return true;
}

bool WordList::Contains(std::u16string_view word) const {
    return std::binary_search(sorted_.begin(), sorted_.end(), word);
}

WordListChoice WordListFor(unsigned languageId) {
    if ((languageId & 0x3FF) == 0x07)  // every German locale
        return {u"wordlist_de_8k.txt", true};
    return {u"wordlist_en_eff.txt", (languageId & 0x3FF) == 0x09};
}

}  // namespace generator
