/*
 * Shows one folder's cards as a list and runs commands on the selected card: open it in the card
 * view, delete it, move it, change its icon, or make a new card. Every command that changes the
 * folder is first checked against a read-only safe. After a change, Refill re-sorts the cards and
 * rewrites every row. When the folder has no card left, EndEmptied ends the screen with
 * kCmdDelete. A tap opens the selected card unless it ended a tap-and-hold that raised the context
 * menu, which is tracked in tapOpens.
 */
#include "screens/cards/CardListScreen.h"

#include <iterator>
#include <string>

#include "localization/Localizer.h"
#include "localization/MenuEntry.h"
#include "model/Card.h"
#include "model/Folder.h"
#include "model/SafeDatabase.h"
#include "model/ShownValue.h"
#include "platform/gfx/Gdi.h"
#include "platform/window/Dialog.h"
#include "screens/access/DamageNotice.h"
#include "screens/access/MessageDialog.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/CardViewScreen.h"
#include "screens/cards/DateValue.h"
#include "screens/cards/IconPickerDialog.h"
#include "screens/cards/MoveToFolderScreen.h"
#include "screens/cards/NewCardFlow.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"
#include "ui/IconPack.h"
#include "ui/SoftKeys.h"

using namespace cards;

// Starts at 1 so the first tap opens. A posted context menu sets it to 0, so the next
// MSG_LIST_TAPPED only sets it back to 1 without opening.
int CardListScreen::tapOpens = 1;

namespace {

// The screen's menu in the order shown: each entry pairs a command number with the localized text
// key of its label.
const MenuEntry kMenu[] = {
    {kCmdOpen, "IDS_CAP_OPEN"},
    {kCmdNewCard, "IDS_NEW_CARD"},
    {kCmdMove, "IDS_POPUP_MENU_MOVE"},
    {kCmdDelete, "IDS_POPUP_MENU_DELETE"},
    {kCmdChangeIcon, "IDS_POPUP_MENU_CHANGE_ICON"},
    {kCmdAbout, "IDS_CAP_ABOUT"},
    {kCmdExit, "IDS_CAP_EXIT"},
};

}  // namespace

// A null folder gives a card count of 0. Every other method dereferences folder without a check,
// so the screen needs a real folder to work.
CardListScreen::CardListScreen(Folder* folder) : ListScreen(&list, 30, kCmdDone), folder(folder) {
    SetMenu(kMenu, std::size(kMenu));
    cardCount = folder ? static_cast<int>(folder->CardCount()) : 0;
}

CardListScreen::~CardListScreen() = default;

// Gives null when no row is selected (-1) or the row lies past the folder's cards, so every
// command starts with a null check. Row i is card i because FillItems fills the rows in folder
// order.
Card* CardListScreen::SelectedCard() {
    const int row = list.Selection();
    if (row < 0 || static_cast<size_t>(row) >= folder->CardCount())
        return nullptr;
    return folder->CardAt(static_cast<size_t>(row));
}

int CardListScreen::OnInitDialog() {
    BaseWindow::OnInitDialog();
    // Refill is handed over as a callback together with the screen's icon set.
    StartCardRows(icons, [this] { Refill(); });
    return 0;
}

// Sorting before filling keeps row i equal to card i, which SelectedCard and the removals by row
// index rely on.
void CardListScreen::Refill() {
    folder->SortCards();
    FillItems();
}

// Cards store icons from 1 and the list counts from 0, hence Icon() - 1: a card icon of 1 is list
// icon 0. The date setting is read once for all titles.
void CardListScreen::FillItems() {
    const int count = static_cast<int>(folder->CardCount());
    const bool canonicalDates = CanonicalDates();
    list.SetCount(count);
    for (int i = 0; i < count; ++i) {
        Card* card = folder->CardAt(static_cast<size_t>(i));
        list.SetItemIcon(i, card->Icon() - 1);
        list.SetItemText(i, ShownTitle(*card, canonicalDates).c_str());
    }
    list.UpdateLayout();
    list.Repaint();
}

int CardListScreen::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // EndEmptied clears contentVisible, so a paint while the screen closes leaves the header band
    // out.
    if (contentVisible) {
        const int width = ClientWidth();
        PaintHeader(dc, width, Header(), 0, folder->Name().c_str(), width);
    }
    EndPaint(window, &ps);
    return 1;
}

void CardListScreen::OnDefaultAction() {
    SendMessage(window, WM_COMMAND, kCmdOpen, 0);
}

// Any nonzero command counts as user activity. Delete, change icon, move and new card change the
// safe, so they stop with a repaint when RefuseWhileReadOnly refuses. Open, about, done and exit
// run even in a read-only safe.
int CardListScreen::OnCommand(int id, int) {
    if (id != 0)
        TouchActivity();
    const bool changes =
        id == kCmdDelete || id == kCmdChangeIcon || id == kCmdMove || id == kCmdNewCard;
    if (changes && RefuseWhileReadOnly(window, folder->Database())) {
        list.Repaint();
        return 1;
    }
    switch (id) {
        // IDOK and kCmdDone both end with kCmdDone, so the caller sees one result for either.
        case IDOK:
        case kCmdDone:
            EndDialog(window, kCmdDone);
            break;
        // Ends the message loop of the whole program, not only this screen.
        case kCmdExit:
            PostQuitMessage(0);
            break;
        case kCmdAbout:
            list.Repaint();
            TouchActivity();
            break;
        case kCmdOpen:
            Open();
            break;
        case kCmdDelete:
            Delete();
            break;
        case kCmdChangeIcon:
            ChangeIcon();
            break;
        case kCmdMove:
            Move();
            break;
        case kCmdNewCard:
            NewCard();
            break;
        default:
            break;
    }
    return 1;
}

void CardListScreen::EndEmptied() {
    folderEmptied = 1;
    contentVisible = false;
    EndDialog(window, kCmdDelete);
}

// Shows the card modally, then rewrites its row. In a writable safe, a card with at least one
// value loses its empty fields and ends its session. A card with no value at all asks whether it
// may be deleted.
void CardListScreen::Open() {
    Card* card = SelectedCard();
    if (!card)
        return;
    BringIntoView();
    const int row = list.Selection();
    // Each round shows the card view once; declining to delete an empty card starts another round
    // on the same card.
    for (;;) {
        CardViewScreen view(card, false);
        view.DoModal(window, kScreenTemplate);
        // Exit chosen at the lock screen: the texts are wiped and the program
        // ends; the card is not empty.
        if (LockHoldersScrubbed())
            return;
        list.SetItemText(row, ShownTitle(*card, CanonicalDates()).c_str());
        list.Repaint();
        TouchActivity();
        // A read-only safe keeps its cards as they are, empty ones too.
        if (folder->Database() && folder->Database()->IsReadOnly())
            break;
        bool anyValue = false;
        for (size_t i = 0; i < card->FieldCount(); ++i)
            anyValue = anyValue || !card->FieldAt(i)->Value().empty();
        if (anyValue) {
            // Goes back to front so a removal never shifts an index still to be visited. With
            // fields 0 and 2 empty among three, field 2 goes first and field 0 is then still at
            // index 0.
            for (size_t i = card->FieldCount(); i-- > 0;)
                if (card->FieldAt(i)->Value().empty())
                    card->RemoveField(i);
            // The user left the card: its edits are one version.
            card->EndSession();
            break;
        }
        // Any answer but IDOK keeps the empty card and shows it again through the loop.
        if (ShowMessage(window, "IDS_EMPTY_CARD_ERROR", "IDS_MSG_WARNING",
                        kMessageInfo | kMessageDoneCancel) != IDOK)
            continue;
        // Removes by the row taken before the card view ran.
        folder->RemoveCardAt(static_cast<size_t>(row));
        if (folder->CardCount() == 0) {
            EndEmptied();
            return;
        }
        list.SetSelection(0);
        break;
    }
    Refill();
}

void CardListScreen::Delete() {
    Card* card = SelectedCard();
    if (!card)
        return;
    BringIntoView();
    // The card's shown title takes the place of the first "%s" in the localized question. A text
    // without "%s" is shown as it is.
    std::u16string format = AppLocalizer().Text("IDS_DELETE_CARD");
    const size_t at = format.find(u"%s");
    if (at != std::u16string::npos)
        format.replace(at, 2, ShownTitle(*card, CanonicalDates()));
    // The question names the card: no copy of it stays while locked.
    LockHolder question([&] { secure::WipeString(format); }, [] {});
    const INT_PTR answer =
        ShowMessageText(window, format.c_str(), u"Zafora", kMessageQuestion | kMessageDoneCancel);
    list.Repaint();
    TouchActivity();
    if (answer != IDOK)
        return;
    // The row is read from the selection again after the modal question.
    folder->RemoveCardAt(static_cast<size_t>(list.Selection()));
    if (folder->CardCount() == 0) {
        EndEmptied();
        return;
    }
    Refill();
    list.SetSelection(0);
}

// Loads every card icon under the wait cursor before the picker runs. The row then takes the
// card's icon whatever the picker's outcome.
void CardListScreen::ChangeIcon() {
    Card* card = SelectedCard();
    if (!card)
        return;
    CustomControl::SetWaitCursor(true);
    CardIcons().LoadAll();
    CustomControl::SetWaitCursor(false);
    RunIconPicker(window, card);
    list.Repaint();
    TouchActivity();
    list.SetItemIcon(list.Selection(), card->Icon() - 1);
    list.Repaint();
}

void CardListScreen::Move() {
    Card* card = SelectedCard();
    if (!card)
        return;
    BringIntoView();
    // A false result means nothing moved and only a repaint follows. Otherwise the card has left
    // this folder, which may now be empty.
    if (!MoveSelectedCard(window, folder, card)) {
        list.Repaint();
        return;
    }
    if (folder->CardCount() == 0) {
        EndEmptied();
        return;
    }
    Refill();
}

// The list is hidden while the new-card flow runs. An added card is looked up by pointer after
// Refill's sort, and its sorted row is selected.
void CardListScreen::NewCard() {
    if (list.Selection() >= 0)
        BringIntoView();
    list.Show(false);
    const bool added = RunNewCardFlow(window, folder);
    TouchActivity();
    if (added) {
        // The new card is the folder's last until the list is sorted again.
        const Card* card = folder->CardAt(folder->CardCount() - 1);
        Refill();
        // Compares pointers, so the card's row is found wherever sorting put it.
        for (size_t i = 0; i < folder->CardCount(); ++i)
            if (folder->CardAt(i) == card)
                list.SetSelection(static_cast<int>(i));
    }
    list.Show(true);
    if (list.Selection() >= 0)
        BringIntoView();
    // The list was hidden while the card was made, so the keys did not go
    // back to it when the card's screens closed.
    list.Focus();
    list.Repaint();
}

// A tap-and-hold (GN_CONTEXTMENU) posts the four-row context menu and clears tapOpens, so the tap
// that ends the hold does not also open the card. MSG_LIST_TAPPED opens only while tapOpens is
// set, then sets it to 1 again.
LRESULT CardListScreen::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header && header->code == static_cast<UINT>(GN_CONTEXTMENU)) {
                PostContextMenu(list, {{kCmdOpen, "IDS_POPUP_MENU_OPEN"},
                                       {kCmdMove, "IDS_POPUP_MENU_MOVE"},
                                       {kCmdDelete, "IDS_POPUP_MENU_DELETE"},
                                       {kCmdChangeIcon, "IDS_POPUP_MENU_CHANGE_ICON"}});
                tapOpens = 0;
                list.Repaint();
            }
            return 0;
        }
        case MSG_LIST_TAPPED:
            if (tapOpens)
                SendMessage(window, WM_COMMAND, kCmdOpen, 0);
            tapOpens = 1;
            return 0;
        default:
            return ListScreen::OnMessage(message, wParam, lParam);
    }
}

// The input panel is hidden for both values of active.
int CardListScreen::OnActivate(int active, LPARAM lParam) {
    BaseWindow::OnActivate(active, lParam);
    AppProfile().ShowInputPanel(false);
    return 1;
}
