// What the card screens share: command numbers, the pictures they borrow
// from the program (card icons, list background), the header band, the
// list background behind rows, bringing a row into view, context menus
// and storing a change of a card that the safe may refuse.
#pragma once

#include <functional>
#include <initializer_list>
#include <utility>

#include "platform/Types.h"

class Card;
class CustomList;
class FolderList;
class IconPack;
class SkinImage;
class TemplateList;
struct ListBackground;

namespace cards {

constexpr int kCmdExit = 40016;
constexpr int kCmdMenu = 40019;
constexpr int kCmdDelete = 40022;  // also: the folder lost its last card
constexpr int kCmdAbout = 40024;
constexpr int kCmdOpen = 40025;
constexpr int kCmdNewCard = 40033;
constexpr int kCmdMove = 40035;
constexpr int kCmdChangeIcon = 40046;
constexpr int kCmdDone = 40059;
constexpr int kCmdCut = 1043;
constexpr int kCmdCopy = 1044;
constexpr int kCmdPaste = 1045;
constexpr int kCmdSelect = 1046;
constexpr int kCmdEditField = 40042;
constexpr int kCmdRenameField = 40045;
constexpr int kCmdDeleteField = 40047;
constexpr int kCmdAddText = 40078;
constexpr int kCmdAddNumber = 40079;
constexpr int kCmdAddDate = 40080;
constexpr int kCmdGenerate = 40112;
constexpr int kEndAbandoned = 11111;

// The objects the card screens borrow. Each null one is taken from the
// program's shared objects; when those are null too, the screens open the
// card icon pack and the list background themselves on first use (and keep
// them until ResetCardScreenContext).
struct CardScreenContext {
    FolderList* folders = nullptr;
    TemplateList* templates = nullptr;
    IconPack* cardIcons = nullptr;
    SkinImage* listBackground = nullptr;
};
void SetCardScreenContext(const CardScreenContext& context);
// Forgets the context and closes what the screens opened themselves.
void ResetCardScreenContext();
FolderList* Folders();
TemplateList* Templates();
// Never null; an empty pack when the file is missing.
IconPack& CardIcons();
// Null when the picture is missing.
SkinImage* ListBackground();

// Draws the band (white from `fillLeft`) and `title` in the title font,
// cut with "..." to right - 5 - 10 … drawn from x 5 to `right`.
void PaintHeader(HDC dc, int width, int height, int fillLeft, const char16_t* title, int right);
// Answers the list's background request; `header` is the band above it.
void PaintListBackground(HWND screen, const ::ListBackground* record, int header);
// Scrolls `list` so that its selected row lies within `visibleHeight`.
void BringSelectionIntoView(CustomList& list, int visibleHeight);
// Posts a context menu of (command, text key) rows to the list.
void PostContextMenu(CustomList& list, std::initializer_list<std::pair<int, const char*>> rows);

// Card::ChangeAndSave, with "IDS_MSG_ERROR" shown over `owner` when the
// safe refuses the change (the result is then false and the card as it was).
bool StoreCardChange(HWND owner, Card* card, const std::function<void()>& change,
                     const std::function<void()>& undo);

}  // namespace cards
