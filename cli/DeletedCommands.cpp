// deleted and undelete: Recently deleted from the command line. Each entry
// is named by the first hex digits of its identity (8, or more where two
// entries would share them), which undelete takes as a unique prefix.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/StampText.h"
#include "cli/TerminalText.h"
#include "cli/Unlock.h"
#include "cli/WriteBatch.h"
#include "model/RecentlyDeleted.h"
#include "model/SafeDatabase.h"

namespace cli {
namespace {

// The least id length shown by deleted, and the least that undelete accepts.
constexpr size_t kShortId = 8;

// The shortest prefix length, 8 at least, that tells every entry apart.
size_t ShortIdLength(const std::vector<DeletedEntry>& entries) {
    size_t length = kShortId;
    for (size_t a = 0; a < entries.size(); ++a)
        for (size_t b = a + 1; b < entries.size(); ++b) {
            const std::string x = entries[a].identity.Hex(), y = entries[b].identity.Hex();
            size_t same = 0;
            while (same < x.size() && x[same] == y[same])
                ++same;
            // Two ids that share their first 10 digits need 11 to tell them apart, capped at the
            // full length. Every pair is compared, so the cost grows with the square of the entry
            // count.
            length = std::max(length, std::min(same + 1, x.size()));
        }
    return length;
}

// One listing line: the id prefix, the kind padded to a column, the quoted name, then the card
// count for a folder or the place for a card, and the local deletion date.
std::string Line(const DeletedEntry& entry, size_t idLength) {
    std::string line = entry.identity.Hex().substr(0, idLength);
    line += entry.isFolder ? "  folder  " : "  card    ";
    line += "\"" + TerminalText(entry.name) + "\"";
    if (entry.isFolder)
        line += ", " + std::to_string(entry.cards.size()) +
                (entry.cards.size() == 1 ? " card" : " cards");
    else if (!entry.place.empty())
        line += " in \"" + TerminalText(entry.place) + "\"";
    return line + ", deleted " + LocalTimeText(entry.deleted, "%Y-%m-%d") + "\n";
}

}  // namespace

int DeletedCommand(const CommandLine& line, const CliEnvironment& env) {
    auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
    RecentlyDeleted deleted;
    // Load is called only when the database's Format() is 3; on other formats the listing comes
    // from the RecentlyDeleted as constructed.
    if (session->Database().Format() == 3 && !deleted.Load(session->Database()))
        throw CliError(kExitDamaged, "the safe's records cannot be listed");
    // One length for all lines, so the ids line up and each one shown is a unique prefix.
    const size_t idLength = ShortIdLength(deleted.Entries());
    for (const DeletedEntry& entry : deleted.Entries())
        *env.out << Line(entry, idLength);
    deleted.Scrub();
    return kExitDone;
}

int UndeleteCommand(const CommandLine& line, const CliEnvironment& env) {
    // ParseCommandLine has already checked the operand count, so this first operand exists.
    std::string wanted = line.operands[0];
    // The id is lowercased before the check, so ids typed in upper case are accepted.
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (wanted.size() < kShortId || wanted.size() > 32 ||
        wanted.find_first_not_of("0123456789abcdef") != std::string::npos)
        throw CliError(kExitUsage, "undelete takes an id of 8 to 32 hex digits, as deleted lists");
    WriteBatch batch(env, line);
    RecentlyDeleted deleted;
    if (!deleted.Load(batch.Database()))
        throw CliError(kExitDamaged, "the safe's records cannot be listed");
    // All prefix matches are collected: with 8 digits given, two entries that share those digits
    // are both found and reported as ambiguous.
    std::vector<size_t> matches;
    for (size_t i = 0; i < deleted.Entries().size(); ++i)
        if (deleted.Entries()[i].identity.Hex().compare(0, wanted.size(), wanted) == 0)
            matches.push_back(i);
    if (matches.empty())
        throw CliError(kExitUsage, "nothing deleted has the id " + wanted);
    if (matches.size() > 1)
        throw CliError(kExitUsage, "the id " + wanted + " names " + std::to_string(matches.size()) +
                                       " deleted items: give more of it");
    // The entry is copied and the message built before Restore, so the name is kept whatever
    // Restore does to the list.
    const DeletedEntry entry = deleted.Entries()[matches[0]];
    const std::string done = std::string("Restored the ") + (entry.isFolder ? "folder" : "card") +
                             " \"" + TerminalText(entry.name) + "\".\n";
    switch (deleted.Restore(batch.Database(), batch.Folders(), matches[0], u"Restored")) {
        case RecentlyDeleted::Outcome::kRestored:
            break;
        case RecentlyDeleted::Outcome::kNameTaken:
            // Throwing here leaves the batch uncommitted.
            throw CliError(kExitUsage, "a folder named \"" + TerminalText(entry.name) +
                                           "\" exists: rename it first; nothing was changed");
        case RecentlyDeleted::Outcome::kFailed:
            batch.Commit(false);
            break;
    }
    // The message is printed only after Commit returns.
    batch.Commit(true);
    deleted.Scrub();
    *env.out << done;
    return kExitDone;
}

}  // namespace cli
