// mkdir and rmdir: folders by name, with the rules the program's folder
// list applies (a name is trimmed, not empty, and no other folder has it in
// any letter case).
#include "cli/CardLookup.h"
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/TerminalText.h"
#include "cli/Text.h"
#include "cli/WriteBatch.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/NameText.h"
#include "model/NoCaseCompare.h"

namespace cli {

// Checks the name in a fixed order: empty after trimming, too long, holding a NUL, then taken in
// any letter case. Each check throws before Commit, so a bad name changes nothing.
int MakeFolderCommand(const CommandLine& line, const CliEnvironment& env) {
    WriteBatch batch(env, line);
    const std::u16string name = TrimName(Arg(line.operands[0], "folder name"));
    if (name.empty())
        throw CliError(kExitUsage, "a folder name cannot be empty");
    // The limit counts UTF-16 code units, because name is a u16string.
    if (name.size() > Folder::kMaxName)
        throw CliError(kExitUsage, "a folder name holds at most " +
                                       std::to_string(Folder::kMaxName) + " characters");
    if (name.find(u'\0') != std::u16string::npos)
        throw CliError(kExitUsage, "a folder name cannot hold a NUL character");
    FolderList& folders = batch.Folders();
    // Two names that differ only in case count as the same name. The error shows the existing
    // folder's own spelling.
    for (size_t i = 0; i < folders.Count(); ++i)
        if (CompareNoCase(folders.At(i)->Name(), name) == 0)
            throw CliError(kExitUsage, "there is a folder \"" +
                                           TerminalText(folders.At(i)->Name()) + "\" already");
    auto folder = std::make_unique<Folder>();
    folder->SetName(name.c_str());
    // Whatever Add returns goes straight to Commit, which writes the change.
    batch.Commit(folders.Add(std::move(folder)));
    *env.out << "Made the folder \"" << TerminalText(name) << "\".\n";
    return kExitDone;
}

// A folder that holds cards is refused unless --force is given. With --force it is deleted
// together with its cards, and the message counts them.
int RemoveFolderCommand(const CommandLine& line, const CliEnvironment& env) {
    WriteBatch batch(env, line);
    FolderList& folders = batch.Folders();
    Folder& folder = RequireFolder(folders, line.operands[0]);
    const size_t cards = folder.CardCount();
    // The name and card count are taken before RemoveAt, because the message that uses them is
    // printed after the removal.
    const std::string name = TerminalText(folder.Name());
    if (cards > 0 && !line.force)
        throw CliError(kExitUsage, "the folder \"" + name + "\" holds " + std::to_string(cards) +
                                       (cards == 1 ? " card" : " cards") +
                                       "; give --force to delete them with it");
    // RemoveAt takes a position, so the folder's index is found by comparing addresses with the
    // reference RequireFolder returned.
    size_t index = 0;
    while (folders.At(index) != &folder)
        ++index;
    batch.Commit(folders.RemoveAt(index));
    *env.out << "Deleted the folder \"" << name << "\"";
    if (cards > 0)
        *env.out << " and its " << cards << (cards == 1 ? " card" : " cards");
    *env.out << ".\n";
    return kExitDone;
}

}  // namespace cli
