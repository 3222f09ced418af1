/*
 * Turns command-line operands into the folder and card they name. Each operand is decoded from
 * UTF-8 to UTF-16 by Arg before it is compared. Folder and card lookups try exact equality over
 * the whole list first and fall back to CompareNoCase only when nothing matched exactly. Every
 * failure is thrown as a CliError with kExitUsage, and the names quoted in the message are passed
 * through TerminalText.
 */
#include "cli/CardLookup.h"

#include <cstdlib>
#include <vector>

#include "cli/CliError.h"
#include "cli/TerminalText.h"
#include "cli/Text.h"
#include "model/Card.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/NoCaseCompare.h"

namespace cli {

std::u16string Arg(const std::string& utf8, const char* what) {
    std::u16string out;
    if (!DecodeUtf8(utf8, out))
        throw CliError(kExitUsage, std::string("the ") + what + " is not UTF-8 text");
    return out;
}

// strtoul accepts a leading sign and would turn "-1" into a huge value, so signs are refused
// explicitly. A nonzero *end means characters were left over, as in "2x". An empty operand and
// zero are both refused.
size_t CardNumber(const std::string& operand) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(operand.c_str(), &end, 10);
    if (operand.empty() || *end || n == 0 || operand[0] == '-' || operand[0] == '+')
        throw CliError(kExitUsage, "N must be a number from 1");
    return n;
}

// The exact pass runs over the whole list first, so an exact name wins even if a case-only match
// comes earlier in the list. Within a pass the first folder in list order is returned.
Folder* FindFolder(FolderList& list, const std::u16string& name) {
    for (size_t i = 0; i < list.Count(); ++i)
        if (list.At(i)->Name() == name)
            return list.At(i);
    for (size_t i = 0; i < list.Count(); ++i)
        if (CompareNoCase(list.At(i)->Name(), name) == 0)
            return list.At(i);
    return nullptr;
}

Folder& RequireFolder(FolderList& list, const std::string& name) {
    Folder* folder = FindFolder(list, Arg(name, "folder name"));
    if (!folder)
        throw CliError(kExitUsage, "no folder \"" + TerminalText(name) + "\"");
    return *folder;
}

// The case-insensitive pass runs only when no title matched exactly, and number counts within
// whichever pass produced matches. With three "Mail" cards, number 2 returns matches[1], number 0
// is refused as ambiguous, and number 5 is refused as too large.
Card& RequireCard(Folder& folder, const std::string& operand, size_t number) {
    const std::u16string cardName = Arg(operand, "card name");
    // This is the operand as it will appear in error messages, not a form used for matching.
    const std::string name = TerminalText(operand);
    std::vector<Card*> matches;
    for (size_t c = 0; c < folder.CardCount(); ++c)
        if (folder.CardAt(c)->Title() == cardName)
            matches.push_back(folder.CardAt(c));
    if (matches.empty())
        for (size_t c = 0; c < folder.CardCount(); ++c)
            if (CompareNoCase(folder.CardAt(c)->Title(), cardName) == 0)
                matches.push_back(folder.CardAt(c));
    const std::string folderName = TerminalText(folder.Name());
    if (matches.empty())
        throw CliError(kExitUsage, "no card \"" + name + "\" in \"" + folderName + "\"");
    if (matches.size() > 1 && number == 0)
        throw CliError(kExitUsage, std::to_string(matches.size()) + " cards are named \"" + name +
                                       "\"; add a number from 1 to " +
                                       std::to_string(matches.size()) + " (as list shows)");
    if (number > matches.size())
        throw CliError(kExitUsage, "there are only " + std::to_string(matches.size()) +
                                       " cards named \"" + name + "\"");
    // Number 0 is reached here only with a single match, so it picks matches[0].
    return *matches[number ? number - 1 : 0];
}

}  // namespace cli
