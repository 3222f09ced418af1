// A word list for passphrases: one word a line, in UTF-8, optionally after
// the dice digits and a blank of a five-dice list ("11111<TAB>abacus").
// Empty lines are skipped. A list is refused (Load is false, nothing kept)
// when the file cannot be read, is larger than kMaxBytes, holds a line that
// is not valid UTF-8, a word longer than kMaxWord characters or with a
// blank inside, the same word twice (the strength of a passphrase counts
// distinct words), or fewer than kMinWords words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace generator {

class WordList {
public:
    static constexpr size_t kMaxBytes = 4 * 1024 * 1024;
    static constexpr size_t kMaxWord = 32;
    static constexpr size_t kMinWords = 2;

    // `path` is a path of the host's file system. On failure `error` (when
    // given) says why in English, for a message or a test.
    bool Load(const std::string& path, std::string* error = nullptr);
    // The same rules over text already read.
    bool Parse(std::string_view text, std::string* error = nullptr);

    size_t Size() const { return words_.size(); }
    const std::u16string& At(size_t index) const { return words_[index]; }
    bool Contains(std::u16string_view word) const;

private:
    std::vector<std::u16string> words_;
    std::vector<std::u16string> sorted_;  // for Contains and the repeat check
};

// The file names of the lists the program ships, by interface language id:
// German has its own list, every other language uses the English one.
struct WordListChoice {
    const char16_t* file;
    bool ownLanguage;  // false: the English list stands in
};
WordListChoice WordListFor(unsigned languageId);

}  // namespace generator
