// history and restore: a card's earlier versions, numbered from the newest
// (1), each as its changes; restore makes the card as it was before one of
// them its newest state, as the program's History does (nothing is lost).
#include <string>

#include "cli/CardLookup.h"
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/StampText.h"
#include "cli/TerminalText.h"
#include "cli/Unlock.h"
#include "cli/WriteBatch.h"
#include "model/Card.h"
#include "model/CardHistory.h"
#include "model/CardVersions.h"
#include "model/Folder.h"

namespace cli {
namespace {

// Expects at least two operands (folder, then card); a third operand is read as a card number, and
// when it is absent 0 is passed to RequireCard.
Card& HistoryCard(FolderList& folders, const CommandLine& line) {
    Folder& folder = RequireFolder(folders, line.operands[0]);
    const size_t number = line.operands.size() == 3 ? CardNumber(line.operands[2]) : 0;
    return RequireCard(folder, line.operands[1], number);
}

// The subject is "note" for the note's id, "field" when the earlier state has no name, and
// otherwise the name quoted after TerminalText. The card-level kinds (position, icon, folder)
// ignore the subject. Value, type and attributes changes all fall to the default. Example: a field
// named Pin whose value changed gives "\"Pin\" changed".
std::string ChangeWords(const HistoryChange& change) {
    const std::string name = change.fieldId == FieldState::kNoteId ? "note"
                             : change.earlier.name.empty()
                                 ? "field"
                                 : "\"" + TerminalText(change.earlier.name) + "\"";
    switch (change.what) {
        case ChangeKind::kName:
            return name + " renamed";
        case ChangeKind::kAdded:
            return name + " added";
        case ChangeKind::kRemoved:
            return name + " deleted";
        case ChangeKind::kPosition:
            return "fields reordered";
        case ChangeKind::kIcon:
            return "icon changed";
        case ChangeKind::kFolder:
            return "moved";
        default:
            return name + " changed";
    }
}

}  // namespace

// Prints one line per version in the order ReadHistory gives them, numbered from 1: the number,
// two spaces, the close time as local time, two spaces, then the version's changes.
int HistoryCommand(const CommandLine& line, const CliEnvironment& env) {
    auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
    const Card& card = HistoryCard(session->Folders(), line);
    CardHistory history;
    // An unreadable history stops the command with the damaged exit code before anything is
    // printed.
    if (!card.ReadHistory(history))
        throw CliError(kExitDamaged, "the card's history cannot be read");
    for (size_t i = 0; i < history.versions.size(); ++i) {
        const HistoryVersion& version = history.versions[i];
        std::string text =
            std::to_string(i + 1) + "  " + LocalTimeText(version.closed, "%Y-%m-%d %H:%M") + "  ";
        // A comma goes only before the second and later changes, so there is never a trailing
        // separator.
        for (size_t c = 0; c < version.changes.size(); ++c)
            text += (c ? ", " : "") + ChangeWords(version.changes[c]);
        *env.out << text << "\n";
    }
    return kExitDone;
}

// Reads the history inside the WriteBatch, so the version the user names is checked against the
// same state that the commit changes.
int RestoreCommand(const CommandLine& line, const CliEnvironment& env) {
    WriteBatch batch(env, line);
    Card& card = HistoryCard(batch.Folders(), line);
    CardHistory history;
    if (!card.ReadHistory(history))
        throw CliError(kExitDamaged, "the card's history cannot be read");
    // With three versions, only 1, 2 and 3 pass. An empty history rejects every value, and the
    // message then reads "1 to 0".
    if (line.version < 1 || static_cast<size_t>(line.version) > history.versions.size())
        throw CliError(kExitUsage, "--version takes 1 to " +
                                       std::to_string(history.versions.size()) +
                                       ", as history numbers the card's versions");
    // The title is taken before the commit, so the message names the card as it was before the
    // restore.
    const std::string title = card.Title().empty() ? "(no title)" : TerminalText(card.Title());
    // The 1-based number the history command prints becomes the zero-based index into versions, so
    // "--version 1" restores index 0.
    batch.Commit(RestoreCardVersion(batch.Folders(), card, static_cast<size_t>(line.version - 1)));
    *env.out << "Restored \"" << title << "\" as it was before version " << line.version << ".\n";
    return kExitDone;
}

}  // namespace cli
