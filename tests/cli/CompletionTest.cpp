// The shell completions offer every command and, for each, exactly the
// options the parser takes: bash's by running its function, zsh's (no zsh
// on the test machines) by reading the script.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "TempFolder.h"
#include "cli/CommandParser.h"

namespace {

// The words the bash completion offers for the command line `words`, the
// last one being completed.
std::set<std::string> BashOffers(const std::string& words) {
    // One temporary folder for all calls, kept until the process ends.
    static testkit::TempFolder temp;
    const std::string file = temp.Path() + "/complete.sh";
    // The script sources the bash completion, sets COMP_WORDS from words in bash array syntax (so
    // '' is an empty last word), points COMP_CWORD at the last word, calls _zafora_cli and prints
    // each reply on its own line; "%%s" gives a literal "%s" through fprintf.
    if (FILE* f = fopen(file.c_str(), "w")) {
        fprintf(f,
                "source '%s/zafora-cli.bash'\nCOMP_WORDS=(%s)\n"
                "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_zafora_cli\n"
                "printf '%%s\\n' \"${COMPREPLY[@]}\"\n",
                COMPLETION_DIR, words.c_str());
        fclose(f);
    }
    // The pipe closes with pclose when it goes out of scope; if popen fails the pointer is null
    // and no offers are read.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("bash '" + file + "'").c_str(), "r"), pclose);
    std::set<std::string> offers;
    // A reply longer than 255 characters would be read as two words, as fgets stops at the
    // buffer's size.
    char line[256];
    while (pipe && fgets(line, sizeof line, pipe.get())) {
        std::string word(line);
        // Trailing newlines and spaces are stripped, and empty lines are skipped.
        while (!word.empty() && (word.back() == '\n' || word.back() == ' '))
            word.pop_back();
        if (!word.empty())
            offers.insert(word);
    }
    return offers;
}

// Returns the whole file, or an empty string if it cannot be opened.
std::string ReadText(const std::string& path) {
    std::string text;
    if (FILE* f = fopen(path.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        fclose(f);
    }
    return text;
}

}  // namespace

TEST(Completion, BashOffersEveryCommandAndExactlyItsOptions) {
    // "help" is offered as a command beside every entry of the parser's table.
    std::set<std::string> commands = {"help"};
    for (const cli::CommandOptions& command : cli::CommandTable())
        commands.insert(command.name);
    EXPECT_EQ(BashOffers("zafora-cli ''"), commands);
    for (const cli::CommandOptions& command : cli::CommandTable()) {
        SCOPED_TRACE(command.name);
        // Each command must offer exactly its table's options plus --help, no more and no fewer.
        std::set<std::string> options(command.options.begin(), command.options.end());
        options.insert("--help");
        EXPECT_EQ(BashOffers("zafora-cli " + command.name + " -"), options);
    }
    // After an option that takes a value, the completion offers that option's values.
    EXPECT_EQ(BashOffers("zafora-cli create --language ''"),
              (std::set<std::string>{"en", "de", "fr", "es", "ru"}));
    EXPECT_EQ(BashOffers("zafora-cli export --format ''"), (std::set<std::string>{"json", "csv"}));
    // A partial option completes to the one option of export that begins with it.
    EXPECT_EQ(BashOffers("zafora-cli export --no"), (std::set<std::string>{"--no-formula-guard"}));
}

TEST(Completion, ZshNamesEveryCommandAndOption) {
    const std::string script = ReadText(COMPLETION_DIR "/_zafora-cli");
    ASSERT_FALSE(script.empty());
    // rfind at position 0 tests that the script begins with the compdef line.
    EXPECT_EQ(script.rfind("#compdef zafora-cli", 0), 0u);
    for (const cli::CommandOptions& command : cli::CommandTable()) {
        SCOPED_TRACE(command.name);
        EXPECT_NE(script.find("'" + command.name + ":"), std::string::npos);
        // The command's branch of the case names each of its options.
        const size_t branch = script.find("\n        " + command.name);
        const size_t branchEnd = script.find(";;", branch);
        for (const std::string& option : command.options) {
            const std::string shown =
                option == "-o" || option == "--output" ? "-o,--output" : option;
            const size_t at = script.find(shown, branch);
            EXPECT_TRUE(branch != std::string::npos && at < branchEnd) << option;
        }
    }
}
