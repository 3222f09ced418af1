// generate and estimate: one table of command lines with their exit codes,
// each generated value checked against its rule (length, classes, words of
// the shipped list), and neither command asking for the safe's password.
#include <cmath>
#include <functional>
#include <map>
#include <regex>

#include "CliFixture.h"
#include "cli/Text.h"
#include "generator/GeneratorRule.h"
#include "generator/SecretStrength.h"
#include "generator/WordList.h"

using namespace clitest;
using Args = std::vector<std::string>;

namespace {

const std::string kLower = "abcdefghijklmnopqrstuvwxyz";
const std::string kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kDigits = "0123456789";
// The printable ASCII punctuation, the class s draws from when no --symbols set is given.
const std::string kSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

// Keeps one list per language in a function-static map. A list still empty is loaded on that call:
// "de" picks the German file and any other language the English one, so a failed load is tried
// again on the next call.
const generator::WordList& Words(const std::string& language) {
    static std::map<std::string, generator::WordList> lists;
    generator::WordList& list = lists[language];
    if (list.Size() == 0) {
        EXPECT_TRUE(list.Load(std::string(WORD_LIST_DIR) +
                              (language == "de" ? "/wordlist_de_8k.txt" : "/wordlist_en_eff.txt")));
    }
    return list;
}

using Check = std::function<void(const std::string& value)>;

// `length` characters, each from one of `classes`, at least one of each
// class, none of `never`.
Check Characters(size_t length, std::vector<std::string> classes, std::string never = "") {
    // ASSERT_EQ inside the lambda returns only from the check, skipping the class counts for a
    // value of the wrong length.
    return [=](const std::string& value) {
        ASSERT_EQ(value.size(), length) << value;
        std::vector<bool> seen(classes.size());
        for (const char c : value) {
            bool known = false;
            for (size_t i = 0; i < classes.size(); ++i)
                if (classes[i].find(c) != std::string::npos)
                    known = seen[i] = true;
            EXPECT_TRUE(known) << "'" << c << "' in " << value;
            EXPECT_EQ(never.find(c), std::string::npos) << "'" << c << "' in " << value;
        }
        for (size_t i = 0; i < classes.size(); ++i)
            EXPECT_TRUE(seen[i]) << "no character of " << classes[i] << " in " << value;
    };
}

// Exactly `count` words of the language's list joined by `separator` (the
// list's own words may hold the separator: every split is tried).
Check Passphrase(size_t count, std::string language, std::string separator, bool capitals) {
    return [=](const std::string& value) {
        const generator::WordList& list = Words(language);
        auto isWord = [&](std::string word) {
            // The list holds lower-case words, so with capitals each word must start with an ASCII
            // capital, which is lowered before lookup.
            if (capitals) {
                if (word.empty() || word[0] < 'A' || word[0] > 'Z')
                    return false;
                word[0] = static_cast<char>(word[0] - 'A' + 'a');
            }
            std::u16string decoded;
            return cli::DecodeUtf8(word, decoded) && list.Contains(decoded);
        };
        // ends[i]: the numbers of words that end a split of value[0, i).
        std::vector<std::vector<bool>> ends(value.size() + 1, std::vector<bool>(count + 1, false));
        // The empty prefix is reachable with zero words.
        ends[0][0] = true;
        // From each reachable state with fewer than count words, the separator is required unless
        // this is the first word, and each word after it marks its end reachable. For "ab-cd" with
        // "-" and count 2: "ab" marks ends[2][1], the "-" at 2 matches, and "cd" marks ends[5][2].
        for (size_t start = 0; start < value.size(); ++start)
            for (size_t words = 0; words < count; ++words) {
                if (!ends[start][words])
                    continue;
                const size_t from = start + (words > 0 ? separator.size() : 0);
                if (words > 0 && value.compare(start, separator.size(), separator) != 0)
                    continue;
                for (size_t end = from + 1; end <= value.size(); ++end)
                    if (isWord(value.substr(from, end - from)))
                        ends[end][words + 1] = true;
            }
        // The whole value must split into exactly count words.
        EXPECT_TRUE(ends[value.size()][count]) << value;
    };
}

// One command line, the exit code it must give, and either a check of its output or part of its
// error text.
struct Case {
    Args args;
    int code;
    Check check;          // the value on standard output (code 0)
    std::string message;  // part of the error (other codes)
    // Fed to the command as standard input.
    std::string input;
};

// Expects exit 0 and checks standard output.
Case Value(Args args, Check check, std::string input = "") {
    return {std::move(args), 0, std::move(check), "", std::move(input)};
}
// Expects the given code, no output and the message somewhere in standard error.
Case Error(Args args, int code, std::string message, std::string input = "") {
    return {std::move(args), code, {}, std::move(message), std::move(input)};
}

void RunCase(const Device& device, const Case& c) {
    std::string line;
    for (const std::string& arg : c.args)
        line += arg + " ";
    // The joined command line labels every failure from this case.
    SCOPED_TRACE(line);
    // Values are drawn again and again: a class left out now and then shows.
    for (int draw = 0; draw < (c.check ? 20 : 1); ++draw) {
        const CliRun run = device.Run(c.args, c.input);
        ASSERT_EQ(run.code, c.code) << run.err;
        if (c.check) {
            EXPECT_TRUE(run.err.empty()) << run.err;
            ASSERT_FALSE(run.out.empty());
            // The value must be one line with its only newline at the end, which is stripped
            // before the check.
            ASSERT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line: " << run.out;
            c.check(run.out.substr(0, run.out.size() - 1));
        } else {
            EXPECT_TRUE(run.out.empty()) << run.out;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            // Usage errors (exit 64) must also print the usage line.
            if (c.code == 64) {
                EXPECT_NE(run.err.find("usage: zafora-cli"), std::string::npos) << run.err;
            }
        }
        // Asking for the safe's password would show a generate command reaching for a safe it does
        // not use.
        if (c.args[0] == "generate") {
            EXPECT_FALSE(run.askedPassword);
        }
    }
}

}  // namespace

TEST(Generate, EachModeKeepsItsRuleAndEveryBadLineIsAUsageError) {
    Device device;  // no safe: generate needs none
    // "@#@x" drops the letter and the repeated @, leaving "@#" as the symbol class. With --classes
    // s and --symbols "-", every character is '-'. Out-of-range, unparsable or missing values,
    // repeated options, mixed modes, stray operands and --json are all usage errors.
    const std::vector<Case> cases = {
        // Characters.
        Value({"generate"}, Characters(20, {kLower, kUpper, kDigits})),
        Value({"generate", "--length", "4", "--classes", "luds"},
              Characters(4, {kLower, kUpper, kDigits, kSymbols})),
        Value({"generate", "--length=128", "--classes", "d"}, Characters(128, {kDigits})),
        Value({"generate", "--classes", "ld", "--no-lookalikes"},
              Characters(20, {kLower, kDigits}, "0O1lI")),
        // A set of its own turns symbols on; letters and repeats in it are dropped.
        Value({"generate", "--symbols", "@#@x"}, Characters(20, {kLower, kUpper, kDigits, "@#"})),
        Value({"generate", "--classes", "s", "--symbols", "-", "--length", "6"},
              Characters(6, {"-"})),
        Error({"generate", "--length", "3"}, 64, "--length is 4 to 128"),
        Error({"generate", "--length", "129"}, 64, "--length is 4 to 128"),
        Error({"generate", "--length", "-5"}, 64, "--length is 4 to 128"),
        Error({"generate", "--length", "ten"}, 64, "--length"),
        Error({"generate", "--length"}, 64, "--length"),
        Error({"generate", "--classes", "lx"}, 64, "--classes"),
        Error({"generate", "--classes", "ll"}, 64, "--classes"),
        Error({"generate", "--classes", ""}, 64, "chooses no class"),
        Error({"generate", "--classes", "s", "--symbols", "abc"}, 64, "holds no symbol"),
        Error({"generate", "--symbols", "abc 12"}, 64, "holds no symbol"),
        Error({"generate", "--classes", "lu", "--symbols", "@"}, 64, "class s"),
        Error({"generate", "--symbols", "\xff"}, 64, "UTF-8"),
        // Passphrases.
        Value({"generate", "--words", "3"}, Passphrase(3, "en", "-", false)),
        Value({"generate", "--words", "20", "--separator", "."}, Passphrase(20, "en", ".", false)),
        Value({"generate", "--words", "4", "--lang", "de", "--separator", "+/+", "--capitals"},
              Passphrase(4, "de", "+/+", true)),
        Value({"generate", "--words", "5", "--separator", "-", "--lang", "en"},
              Passphrase(5, "en", "-", false)),
        Error({"generate", "--words", "2"}, 64, "--words is 3 to 20"),
        Error({"generate", "--words", "21"}, 64, "--words is 3 to 20"),
        Error({"generate", "--words", "4", "--lang", "fr"}, 64, "--lang is en or de"),
        Error({"generate", "--words", "4", "--separator", "x"}, 64, "--separator"),
        Error({"generate", "--words", "4", "--separator", "...."}, 64, "--separator"),
        Error({"generate", "--words", "4", "--separator", ""}, 64, "--separator"),
        Error({"generate", "--capitals"}, 64, "--capitals requires --words"),
        Error({"generate", "--lang", "de"}, 64, "--lang requires --words"),
        // PINs.
        Value({"generate", "--pin", "4"}, Characters(4, {kDigits})),
        Value({"generate", "--pin", "12"}, Characters(12, {kDigits})),
        Error({"generate", "--pin", "3"}, 64, "--pin is 4 to 12"),
        Error({"generate", "--pin", "13"}, 64, "--pin is 4 to 12"),
        // One mode at a time, no operands.
        Error({"generate", "--words", "4", "--pin", "4"}, 64, "excludes"),
        Error({"generate", "--length", "8", "--words", "4"}, 64, "excludes"),
        Error({"generate", "--pin", "6", "--no-lookalikes"}, 64, "excludes"),
        Error({"generate", "--length", "8", "--length", "9"}, 64, "--length"),
        Error({"generate", "extra"}, 64, "wrong number of operands"),
        Error({"generate", "--json"}, 64, "--json"),
    };
    for (const Case& c : cases)
        RunCase(device, c);
}

TEST(Estimate, ThePasswordOfStandardInputGetsItsBitsAndWord) {
    Device device;
    const std::string strong = "vT8#qLm2@Wz9!pXr4$Kd7&Yh";
    // "password" on standard input rates 0 bits. No input at all ends standard input before a
    // line. Operands and options are refused even when input is given.
    const std::vector<Case> cases = {
        Value(
            {"estimate"}, [](const std::string& out) { EXPECT_EQ(out, "0 bits, poor"); },
            "password"),
        Error({"estimate"}, 64, "standard input ended"),
        Error({"estimate", "extra"}, 64, "wrong number of operands", "x"),
        Error({"estimate", "--length", "8"}, 64, "--length", "x"),
    };
    for (const Case& c : cases)
        RunCase(device, c);
    // The library's estimate and word, only the first line taken.
    const std::regex shape("([0-9]+) bits, (poor|weak|good|excellent)\n");
    for (const std::string& password : {std::string("correct horse battery staple"), strong,
                                        std::string("Tr0ub4dor&3"), std::string("\xc3\xa4pfel")}) {
        SCOPED_TRACE(password);
        // Only the first line is estimated; the "second line" must not change the result.
        const CliRun run = device.Run({"estimate"}, password + "\nsecond line");
        ASSERT_EQ(run.code, 0) << run.err;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(run.out, match, shape)) << run.out;
        std::u16string decoded;
        ASSERT_TRUE(cli::DecodeUtf8(password, decoded));
        // The expected result comes from the library called directly on the decoded password with
        // an empty second argument; bits are compared after rounding to the nearest integer.
        const generator::Strength expected = generator::EstimateStrength(decoded, {});
        EXPECT_EQ(std::stol(match[1]), std::lround(expected.bits));
        const char* const words[] = {"poor", "weak", "good", "excellent"};
        // The enum value indexes words, so the array follows the order poor, weak, good,
        // excellent.
        EXPECT_EQ(match[2], words[static_cast<int>(expected.word)]);
        // The password itself must never be echoed.
        EXPECT_EQ(run.out.find(password), std::string::npos);
    }
    // Without a trailing newline, the last line is still read and rated.
    EXPECT_NE(device.Run({"estimate"}, strong).out.find("excellent"), std::string::npos);
}
