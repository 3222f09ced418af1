// Finding the folder and card a command names. Names match exactly, else
// without regard to case; several cards of one name are told apart by N,
// numbered as `list` shows them (the folder's order). Every miss is a usage
// error (exit 64) that names what was not found.
#pragma once

#include <string>

class Card;
class Folder;
class FolderList;

namespace cli {

// An operand as UTF-16; exit 64 when it is not UTF-8 text.
std::u16string Arg(const std::string& utf8, const char* what);

// N of the command line: a number from 1; exit 64 otherwise.
size_t CardNumber(const std::string& operand);

// Null when no folder has the name.
Folder* FindFolder(FolderList& list, const std::u16string& name);
Folder& RequireFolder(FolderList& list, const std::string& name);

// The card named `name` in folder; `number` 0 when N was not given (then
// the name must be unique in the folder).
Card& RequireCard(Folder& folder, const std::string& name, size_t number);

}  // namespace cli
