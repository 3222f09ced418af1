/*
 * Checks the secret generator's arithmetic and its draws. RuleBits must give the exact bit count
 * of a rule, CleanSymbolSet and CharacterClasses must agree on which typed symbols are kept, and
 * CheckRule and Generate must refuse the same out-of-range rules. The draws themselves must be
 * uniform and must obey the rule. Rules are built with the local Characters helper or by changing
 * one field of a default Rule. Passphrase tests load real word lists from WORD_LIST_DIR through
 * LoadList, and each test loads its own.
 */
#include "generator/SecretGenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "generator/WordList.h"

using namespace generator;

namespace {

// Builds a character-mode rule from a length and the four class switches; every other field keeps
// its Rule default.
Rule Characters(int length, bool lower, bool upper, bool digits, bool symbols) {
    Rule rule;
    rule.length = length;
    rule.lower = lower, rule.upper = upper, rule.digits = digits, rule.symbols = symbols;
    return rule;
}

// Loads a list from the build's word-list folder. A failed load is reported with the loader's
// message, but the test goes on with the list as it is.
WordList LoadList(const char* file) {
    WordList list;
    std::string error;
    EXPECT_TRUE(list.Load(std::string(WORD_LIST_DIR) + "/" + file, &error)) << error;
    return list;
}

}  // namespace

// The exact count of strings holding one of each class, by inclusion and
// exclusion (reference values computed with exact integers).
TEST(SecretGeneratorTest, RuleBitsCountOnlyValuesWithEveryClass) {
    struct Case {
        const char* what;
        Rule rule;
        double bits;
    };
    Rule lookAlikes = Characters(12, true, true, true, true);
    lookAlikes.noLookAlikes = true;
    Rule threeSymbols = Characters(8, true, true, true, true);
    threeSymbols.symbolSet = u"!@#a1 !";  // letters, digits, blanks and repeats drop out
    Rule pin;
    pin.mode = Mode::kPin;
    pin.pinLength = 12;
    // Three cases can be checked by hand. 16 lower-case letters give 16 × log2 26 ≈ 75.207, and a
    // 12-digit PIN gives 12 × log2 10 ≈ 39.863. For 4 of all four classes (26, 26, 10 and 32
    // characters), every valid value uses each class once, so there are 4! × 26 × 26 × 10 × 32 =
    // 5,191,680 of them, and log2 of that ≈ 22.308.
    const Case cases[] = {
        {"20 of lower, upper, digits", Characters(20, true, true, true, false), 119.04042582351025},
        {"4 of all four classes", Characters(4, true, true, true, true), 22.3077700318907},
        {"20 of all four classes", Characters(20, true, true, true, true), 130.92586701086623},
        {"128 of all four classes", Characters(128, true, true, true, true), 838.9873722083237},
        {"16 lower case only", Characters(16, true, false, false, false), 75.20703549025747},
        {"look-alikes left out", lookAlikes, 77.06403953650614},
        {"a typed symbol set", threeSymbols, 45.89771061413976},
        {"a PIN of 12", pin, 39.86313713864835},
    };
    // The 1e-9 tolerance leaves room only for floating-point rounding, not for an approximate
    // formula.
    for (const Case& c : cases)
        EXPECT_NEAR(RuleBits(c.rule, nullptr), c.bits, 1e-9) << c.what;
    // Rounded to one decimal, as a shown figure would be, the first case reads 119.0.
    EXPECT_EQ(std::round(RuleBits(cases[0].rule, nullptr) * 10) / 10, 119.0);
}

// What a typed symbol set keeps and what it leaves out, as the screen shows
// it before drawing.
TEST(SecretGeneratorTest, TypedSymbolSetKeepsSymbolsAndReportsTheRest) {
    struct Case {
        const char* what;
        std::u16string typed;
        std::u16string kept, dropped;
    };
    // Kept symbols come back in the order typed, first occurrence only. A repeat of a kept symbol
    // is reported as dropped, and each dropped character appears in the report once, in first-seen
    // order. A surrogate pair stays whole. An empty entry means the full kAsciiSymbols.
    const Case cases[] = {
        {"empty: the 32 ASCII symbols", u"", kAsciiSymbols, u""},
        {"letters, digits, blanks, repeats", u"!a1 !@A\u00A0#", u"!@#", u"a1 !A\u00A0"},
        {"letters and digits of other scripts", u"\u00E9\u0436\u0661\u20AC\u00A7", u"\u20AC\u00A7",
         u"\u00E9\u0436\u0661"},
        {"a pair of surrogates whole, once", u"#\U0001F600\U0001F600", u"#", u"\U0001F600"},
        {"nothing kept", u"abc 12", u"", u"abc 12"},
    };
    for (const Case& c : cases) {
        // Seeded with text so the check shows the report replaces it rather than appending to it.
        std::u16string dropped = u"old";
        EXPECT_EQ(CleanSymbolSet(c.typed, false, &dropped), c.kept) << c.what;
        EXPECT_EQ(dropped, c.dropped) << c.what;
    }
    // The class a rule draws from is the same set.
    Rule rule = Characters(8, false, false, false, true);
    // é is dropped and the second @ is a repeat, which leaves the single class @€.
    rule.symbolSet = u"\u00E9@\u20AC@";
    ASSERT_EQ(CharacterClasses(rule).size(), 1u);
    EXPECT_EQ(CharacterClasses(rule)[0], u"@\u20AC");
}

TEST(SecretGeneratorTest, PassphraseBitsAreWordsTimesLog2OfTheList) {
    const WordList english = LoadList("wordlist_en_eff.txt");
    const WordList german = LoadList("wordlist_de_8k.txt");
    ASSERT_EQ(english.Size(), 7776u);
    ASSERT_EQ(german.Size(), 8192u);
    // A list of 8192 = 2^13 words gives exactly 13 bits a word, so the default six words give 78
    // bits. The English list's 7776 words give 6 × log2 7776 ≈ 77.55.
    Rule rule;
    rule.mode = Mode::kPassphrase;
    EXPECT_NEAR(RuleBits(rule, &english), 6 * std::log2(7776.0), 1e-9);
    EXPECT_NEAR(RuleBits(rule, &german), 78.0, 1e-9);
}

TEST(SecretGeneratorTest, BoundsAreRefused) {
    const WordList english = LoadList("wordlist_en_eff.txt");
    struct Case {
        const char* what;
        Rule rule;
        RuleError error;
    };
    // Applies one change to a default Rule, so each case differs from the valid default in a
    // single field.
    auto with = [](auto change) {
        Rule rule;
        change(rule);
        return rule;
    };
    // The pairs bracket each bound: length 4 to 128, 3 to 20 words, and PIN length 4 to 12. A
    // separator is refused when empty, when it is a letter, or at four characters.
    const Case cases[] = {
        {"default", Rule(), RuleError::kNone},
        {"length 3", with([](Rule& r) { r.length = 3; }), RuleError::kLength},
        {"length 4", with([](Rule& r) { r.length = 4; }), RuleError::kNone},
        {"length 128", with([](Rule& r) { r.length = 128; }), RuleError::kNone},
        {"length 129", with([](Rule& r) { r.length = 129; }), RuleError::kLength},
        {"no class", with([](Rule& r) { r.lower = r.upper = r.digits = false; }),
         RuleError::kNoClass},
        {"symbols that clean to nothing",
         with([](Rule& r) { r.symbols = true, r.symbolSet = u"abc 12"; }), RuleError::kNoClass},
        {"2 words", with([](Rule& r) { r.mode = Mode::kPassphrase, r.words = 2; }),
         RuleError::kWords},
        {"3 words", with([](Rule& r) { r.mode = Mode::kPassphrase, r.words = 3; }),
         RuleError::kNone},
        {"21 words", with([](Rule& r) { r.mode = Mode::kPassphrase, r.words = 21; }),
         RuleError::kWords},
        {"no separator", with([](Rule& r) { r.mode = Mode::kPassphrase, r.separator = u""; }),
         RuleError::kSeparator},
        {"letter separator", with([](Rule& r) { r.mode = Mode::kPassphrase, r.separator = u"x"; }),
         RuleError::kSeparator},
        {"long separator", with([](Rule& r) { r.mode = Mode::kPassphrase, r.separator = u"----"; }),
         RuleError::kSeparator},
        {"PIN of 3", with([](Rule& r) { r.mode = Mode::kPin, r.pinLength = 3; }),
         RuleError::kPinLength},
        {"PIN of 13", with([](Rule& r) { r.mode = Mode::kPin, r.pinLength = 13; }),
         RuleError::kPinLength},
        {"PIN of 12", with([](Rule& r) { r.mode = Mode::kPin, r.pinLength = 12; }),
         RuleError::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckRule(c.rule, &english), c.error) << c.what;
        // A refused rule must leave the output as it was and report zero bits, so a caller never
        // sees a partial value or a strength for a rule that cannot be drawn.
        secure::SecretText value = u"kept";
        EXPECT_EQ(Generate(c.rule, &english, &value), c.error == RuleError::kNone) << c.what;
        if (c.error != RuleError::kNone) {
            EXPECT_EQ(value, u"kept") << c.what;
            EXPECT_EQ(RuleBits(c.rule, &english), 0) << c.what;
        }
    }
    Rule passphrase;
    passphrase.mode = Mode::kPassphrase;
    // Passphrase defaults pass when a list is given, so here the null list alone causes the
    // refusal.
    EXPECT_EQ(CheckRule(passphrase, nullptr), RuleError::kNoWordList);
}

// A million characters from the 62 letters and digits, without the class
// rule: the counts pass a chi-square test (61 degrees of freedom; 111 is
// the 99.99th percentile, so a sound source fails once in 10,000 runs).
TEST(SecretGeneratorTest, MillionCharactersAreUniform) {
    const std::u16string pool = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    ASSERT_EQ(pool.size(), 62u);
    constexpr size_t kDraws = 1000000;
    secure::SecretText drawn;
    // Drawn straight from the pool, so no class rule skews the counts.
    DrawUniform(pool, kDraws, &drawn);
    ASSERT_EQ(drawn.size(), kDraws);
    std::array<size_t, 62> counts{};
    for (char16_t c : drawn) {
        const size_t at = pool.find(c);
        ASSERT_NE(at, std::u16string::npos);
        ++counts[at];
    }
    // Each of the 62 characters is expected 1,000,000 / 62 ≈ 16,129 times.
    const double expected = static_cast<double>(kDraws) / 62;
    double chiSquare = 0;
    for (size_t n : counts)
        chiSquare += (n - expected) * (n - expected) / expected;
    EXPECT_LT(chiSquare, 111.0);
}

TEST(SecretGeneratorTest, EveryChosenClassAppearsAndLookAlikesStayOut) {
    Rule rule = Characters(4, true, true, true, true);
    rule.noLookAlikes = true;
    const auto classes = CharacterClasses(rule);
    // With look-alikes left out, lower case loses one character, upper case two and digits two,
    // while all 32 symbols stay.
    ASSERT_EQ(classes.size(), 4u);
    EXPECT_EQ(classes[0].size(), 25u);
    EXPECT_EQ(classes[1].size(), 24u);
    EXPECT_EQ(classes[2].size(), 8u);
    EXPECT_EQ(classes[3].size(), 32u);
    // Four characters of four classes: every value is one of each, so the
    // class rule is visible in every draw.
    for (int i = 0; i < 2000; ++i) {
        secure::SecretText value;
        ASSERT_TRUE(Generate(rule, nullptr, &value));
        ASSERT_EQ(value.size(), 4u);
        // &c - &classes[0] turns the class reference back into its index for the failure message.
        for (const auto& c : classes)
            EXPECT_NE(value.find_first_of(c), secure::SecretText::npos)
                << "class " << &c - &classes[0];
        EXPECT_EQ(value.find_first_of(kLookAlikes), secure::SecretText::npos);
    }
}

TEST(SecretGeneratorTest, PinsAreDigitsOfTheirLength) {
    Rule rule;
    rule.mode = Mode::kPin;
    rule.pinLength = 12;
    // Repeated draws make a stray non-digit or a wrong length likely to show; 200 runs is a
    // sampling check, not a proof.
    for (int i = 0; i < 200; ++i) {
        secure::SecretText value;
        ASSERT_TRUE(Generate(rule, nullptr, &value));
        ASSERT_EQ(value.size(), 12u);
        EXPECT_EQ(value.find_first_not_of(u"0123456789"), secure::SecretText::npos);
    }
}

TEST(SecretGeneratorTest, EveryPassphraseWordIsInItsList) {
    for (const char* file : {"wordlist_en_eff.txt", "wordlist_de_8k.txt"}) {
        const WordList list = LoadList(file);
        for (bool capitals : {false, true}) {
            Rule rule;
            rule.mode = Mode::kPassphrase;
            // Twenty words, the upper bound, with a three-character separator give the longest
            // output, which must stay within 255 UTF-16 units.
            rule.words = 20;
            rule.separator = u" + ";
            rule.capitals = capitals;
            for (int i = 0; i < 50; ++i) {
                secure::SecretText value;
                ASSERT_TRUE(Generate(rule, &list, &value));
                EXPECT_LE(value.size(), 255u);
                int words = 0;
                std::u16string_view rest = value;
                // Splits on the separator. The last word has no separator after it, so find
                // returns npos and substr takes the rest.
                while (true) {
                    const size_t end = rest.find(u" + ");
                    std::u16string word(rest.substr(0, end));
                    // With capitals, the first letter must be an ASCII capital; it is shifted back
                    // to lower case before the word is looked up in the list.
                    if (capitals) {
                        EXPECT_TRUE(word[0] >= u'A' && word[0] <= u'Z') << file;
                        word[0] = static_cast<char16_t>(word[0] - u'A' + u'a');
                    }
                    EXPECT_TRUE(list.Contains(word)) << file;
                    ++words;
                    if (end == std::u16string_view::npos)
                        break;
                    // Skips the word and the three characters of " + ".
                    rest.remove_prefix(end + 3);
                }
                EXPECT_EQ(words, 20) << file;
            }
        }
    }
}
