/*
 * Checks WordList parsing, loading and the choice of list by language id. Parse takes either one
 * word a line or dice lines of digits, a tab or space, and then the word. It refuses the whole
 * text on any bad line, after which Size is 0 and the error text is set.
 */
#include "generator/WordList.h"

#include <gtest/gtest.h>

#include <string>

using namespace generator;

TEST(WordListTest, ReadsPlainAndDiceListsAndRefusesBadOnes) {
    struct Case {
        const char* what;
        std::string text;
        size_t words;  // 0: refused
    };
    // Refusals cover a duplicate word, invalid, overlong or cut UTF-8, a line of two words, a
    // 33-byte word, a single word and an empty text.
    const Case cases[] = {
        {"one word a line", "apple\npear\r\nplum\n", 3},
        {"dice digits first", "11111\tabacus\n11112 abdomen\n\n", 2},
        {"UTF-8 words", "\xc3\xa4pfel\nbirne\n", 2},
        {"a word twice", "apple\npear\napple\n", 0},
        {"not UTF-8", "appl\xe9\npear\n", 0},
        {"an overlong form", "\xc0\xaf\npear\n", 0},
        {"cut inside a character", "pear\napple\xc3", 0},
        {"two words on a line", "apple pie\npear\n", 0},
        {"a word too long", std::string(33, 'a') + "\npear\n", 0},
        {"one word only", "apple\n", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        WordList list;
        std::string error;
        EXPECT_EQ(list.Parse(c.text, &error), c.words > 0) << c.what;
        EXPECT_EQ(list.Size(), c.words) << c.what;
        EXPECT_EQ(error.empty(), c.words > 0) << c.what;
    }
    // Dice digits are not kept as words: only the word after them is stored and found.
    WordList dice;
    ASSERT_TRUE(dice.Parse("11111\tabacus\n11112 abdomen\n"));
    EXPECT_EQ(dice.At(0), u"abacus");
    EXPECT_TRUE(dice.Contains(u"abdomen"));
    EXPECT_FALSE(dice.Contains(u"11111"));
}

TEST(WordListTest, MissingFileIsAnError) {
    WordList list;
    std::string error;
    EXPECT_FALSE(list.Load("/nonexistent/words.txt", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(WordListTest, GermanHasItsOwnListAndTheOthersUseEnglish) {
    // 0x0407 and 0x0409 have lists of their own; the other ids shown get the English list with
    // ownLanguage false.
    EXPECT_EQ(std::u16string(WordListFor(0x0407).file), u"wordlist_de_8k.txt");
    EXPECT_TRUE(WordListFor(0x0407).ownLanguage);
    EXPECT_TRUE(WordListFor(0x0409).ownLanguage);
    for (unsigned other : {0x040Cu, 0x0C0Au, 0x0419u}) {
        EXPECT_EQ(std::u16string(WordListFor(other).file), u"wordlist_en_eff.txt");
        EXPECT_FALSE(WordListFor(other).ownLanguage);
    }
}
