/*
 * A search screen: a text field in the header band over a list of matching cards from all folders.
 * Each change to the field runs Update, which searches the shared FindIndex and rebuilds the list.
 * The index is rebuilt first when the safe's change count has moved. FieldProc takes over the
 * field's messages: Up and Down go to the list, and Enter opens the selected card. It finds the
 * screen through openFind. Opening a match shows the card's view, then removes its emptied values,
 * ends the card's session and searches again. The lock wipes the rows and seals the typed text;
 * unlocking restores the text and searches again.
 */
#include "screens/cards/FindScreen.h"

#include <string>

#include "localization/Localizer.h"
#include "model/Card.h"
#include "model/FindIndex.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/SafeDatabase.h"
#include "platform/controls/ControlDefs.h"
#include "platform/gfx/Gdi.h"
#include "platform/window/Dialog.h"
#include "platform/window/Shell.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/CardViewScreen.h"
#include "screens/shared/SharedObjects.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"
#include "ui/IconPack.h"
#include "ui/SkinImage.h"
#include "ui/SoftKeys.h"

using namespace cards;

namespace {

// One Find runs at a time (it is opened from the folder list only).
FindScreen* openFind = nullptr;

// The field holds at most this many characters, through EM_LIMITTEXT.
constexpr int kFieldLimit = 100;

// The index is made on first use and kept in Shared(), so later Find screens reuse it.
FindIndex& Index() {
    if (!Shared().findIndex)
        Shared().findIndex = std::make_unique<FindIndex>();
    return *Shared().findIndex;
}

}  // namespace

FindScreen::FindScreen(char16_t first) : ListScreen(&list, 30, kCmdDone), first(first) {}

FindScreen::~FindScreen() {
    // The pointer is cleared only if this screen set it.
    if (openFind == this)
        openFind = nullptr;
}

int FindScreen::OnInitDialog() {
    BaseWindow::OnInitDialog();
    softKeyBar = CreateSoftKeyBar(window, kBarTwoKeys, true);
    OverrideBackKey();
    SetLeftSoftKey(softKeyBar, true, "IDS_CAP_OPEN", kCmdOpen);
    SetRightSoftKey(softKeyBar, true, "IDS_CAP_DONE", kCmdDone);
    icons.Attach(&CardIcons());
    list.SetIconSet(&icons);
    CreateList();
    list.SetMargins(0, 5);
    const int margin = AppProfile().Scale(4);
    // The field fills the header band inside a margin on every side, and LayOut moves it the same
    // way.
    edit = CreateWindowEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                          margin, margin, ClientWidth() - 2 * margin, Header() - 2 * margin, window,
                          nullptr, AppProfile().Instance(), nullptr);
    if (edit) {
        SendMessage(edit, EM_LIMITTEXT, kFieldLimit, 0);
        // openFind is set before the field's messages are redirected, so FieldProc finds this
        // screen from the first message on.
        openFind = this;
        // The previous window procedure is kept, and FieldProc passes on to it everything it does
        // not handle.
        previousProc = reinterpret_cast<WNDPROC>(
            SetWindowLong(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FieldProc)));
        // The character that opened Find is placed in the field, with the caret after it.
        if (first) {
            const char16_t text[2] = {first, 0};
            SetWindowText(edit, text);
            SendMessage(edit, EM_SETSEL, 1, 1);
        }
        SetFocus(edit);
    }
    Update();
    AppProfile().ShowInputPanel(true);
    TouchActivity();
    contentVisible = true;
    return 0;
}

void FindScreen::Update() {
    FolderList* folders = Folders();
    if (!folders || !edit)
        return;
    FindIndex& index = Index();
    // Without a database the change count is 0.
    const uint64_t changes = folders->Database() ? folders->Database()->Changes() : 0;
    if (!index.IsCurrent(*folders, changes))
        index.Build(*folders, changes);
    // The buffer is one longer than the text for the terminator, then cut to the characters
    // actually read.
    secure::SecretText typedText(static_cast<size_t>(GetWindowTextLength(edit)) + 1, u'\0');
    typedText.resize(static_cast<size_t>(
        GetWindowText(edit, typedText.data(), static_cast<int>(typedText.size()))));
    // The selected row's entry is noted before hits is replaced, so the same card stays selected.
    // For example, entry 57 on row 2 moves to row 0 if the new hits begin with it; if it is no
    // longer a match, row 0 is selected.
    const int row = list.Selection();
    if (row >= 0 && static_cast<size_t>(row) < hits.size())
        selectedEntry = hits[static_cast<size_t>(row)];
    hits = index.Find(typedText);
    const int count = static_cast<int>(hits.size());
    list.SetCount(count);
    int selection = 0;
    secure::SecretText rowText;
    for (int i = 0; i < count; ++i) {
        const uint32_t entry = hits[static_cast<size_t>(i)];
        if (entry == selectedEntry)
            selection = i;
        rowText.assign(index.Title(entry));
        // Each row reads as the title, a middle dot, then the folder's name.
        rowText.append(u" \u00B7 ");
        rowText.append(index.FolderName(entry));
        list.SetItemIcon(i, index.Icon(entry) - 1);
        list.SetItemText(i, rowText.c_str());
    }
    if (count > 0) {
        list.SetSelection(selection);
        selectedEntry = hits[static_cast<size_t>(selection)];
    }
    // With no matches the list is hidden, and OnPaint draws the hint or the no-match line in its
    // place.
    ShowWindow(list.Handle(), count > 0 ? SW_SHOW : SW_HIDE);
    list.UpdateLayout();
    // Painted when the typing pauses, not once per character.
    InvalidateRect(list.Handle(), nullptr, FALSE);
    if (count == 0)
        InvalidateRect(window, nullptr, FALSE);
}

int FindScreen::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (contentVisible) {
        const int width = ClientWidth(), height = ClientHeight(), header = Header();
        RECT band{0, 0, width, header};
        FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // With matches, the list covers everything below the band and nothing more is drawn.
        if (hits.empty()) {
            // No row to show: a line that says why, where the list would be.
            if (SkinImage* picture = cards::ListBackground())
                picture->Draw(dc, 0, header, width, height - header, 0, 0);
            else {
                RECT below{0, header, width, height};
                FillRect(dc, &below, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            }
            MoveToEx(dc, 0, header, nullptr);
            LineTo(dc, width, header);
            // An empty field gets the hint; typed text with no match gets the no-match line.
            const bool typedSomething = edit && GetWindowTextLength(edit) > 0;
            const std::u16string text =
                AppLocalizer().Text(typedSomething ? "IDS_FIND_NONE" : "IDS_FIND_HINT");
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            RECT area{5, header + AppProfile().Scale(10), width - 5, height};
            DrawText(dc, text.c_str(), -1, &area, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        }
    }
    EndPaint(window, &ps);
    return 1;
}

void FindScreen::LayOut() {
    const int margin = AppProfile().Scale(4);
    if (edit)
        MoveWindow(edit, margin, margin, ClientWidth() - 2 * margin, Header() - 2 * margin, TRUE);
    ListScreen::LayOut();
    InvalidateRect(window, nullptr, TRUE);
}

void FindScreen::OnDefaultAction() {
    OpenSelected();
}

int FindScreen::OnCommand(int id, int code) {
    // Typing is handled before the command id is looked at, and it does not count as activity
    // here; FieldProc counts the key presses instead.
    if (edit && code == EN_CHANGE) {
        Update();
        return 1;
    }
    if (id != 0)
        TouchActivity();
    switch (id) {
        case IDOK:
        case kCmdOpen:
            OpenSelected();
            break;
        case IDCANCEL:
        case kCmdDone:
            EndDialog(window, kCmdDone);
            break;
        default:
            break;
    }
    return 1;
}

int FindScreen::OnBackKey(WPARAM wParam, LPARAM lParam) {
    // Back deletes what was typed; pressed on an empty field it ends Find.
    const bool up = (LOWORD(static_cast<uintptr_t>(lParam)) & MOD_KEYUP) != 0;
    if (!up)
        backDeletes = edit && GetWindowTextLength(edit) > 0;
    if (backDeletes)
        SHSendBackToFocusWindow(WM_HOTKEY, wParam, lParam);
    else if (up)
        EndDialog(window, kCmdDone);
    return 1;
}

int FindScreen::OnActivate(int active, LPARAM lParam) {
    if (AppProfile().Refresh())
        SendMessage(GetParent(window), MSG_ORIENTATION_CHANGED, 0, 0);
    if (active && edit)
        SetFocus(edit);
    BaseWindow::OnActivate(active, lParam);
    return 1;
}

void FindScreen::OpenSelected() {
    const int row = list.Selection();
    // Nothing opens without a valid row or before the index exists.
    if (row < 0 || static_cast<size_t>(row) >= hits.size() || !Shared().findIndex)
        return;
    selectedEntry = hits[static_cast<size_t>(row)];
    Card* card = Shared().findIndex->CardAt(selectedEntry);
    if (!card)
        return;
    CardViewScreen view(card, false);
    view.DoModal(window, kScreenTemplate);
    // Exit at the lock screen: the texts are wiped and the program ends.
    if (LockHoldersScrubbed())
        return;
    // Values emptied in the card view go as in the card list; a card left
    // with no value at all is cleaned up when the safe is next loaded.
    bool anyValue = false;
    // A card is cleaned only when some value remains, and never in a read-only safe. The loop runs
    // from the end so removals do not shift the fields still to be checked.
    for (size_t i = 0; i < card->FieldCount(); ++i)
        anyValue = anyValue || !card->FieldAt(i)->Value().empty();
    if (anyValue && !(card->Database() && card->Database()->IsReadOnly()))
        for (size_t i = card->FieldCount(); i-- > 0;)
            if (card->FieldAt(i)->Value().empty())
                card->RemoveField(i);
    // The user left the card: its edits are one version.
    card->EndSession();
    // The card view may have hidden the shared content; it is shown again before the list
    // refreshes.
    contentVisible = true;
    Update();  // the card may have changed: the same text, the same card selected
    if (edit)
        SetFocus(edit);
    TouchActivity();
}

void FindScreen::ScrubForLock() {
    // Row texts are wiped and the typed text is sealed out of the field.
    list.ScrubTexts();
    if (edit)
        typed.Seal(edit);
}

void FindScreen::RestoreAfterUnlock() {
    if (!edit)
        return;
    typed.Restore(edit);  // the field's change runs Update on a fresh copy
    Update();
}

LRESULT FindScreen::FieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A window procedure gets no screen pointer, so the screen is found through openFind; messages
    // for any other window go to DefWindowProc.
    FindScreen* self = openFind;
    if (!self || self->edit != hwnd)
        return DefWindowProc(hwnd, message, wParam, lParam);
    if (message == WM_KEYDOWN) {
        TouchActivity();
        switch (wParam) {
            case VK_UP:
            case VK_DOWN:
                SendMessage(self->list.Handle(), WM_KEYDOWN, wParam, lParam);
                return 0;
            case VK_RETURN:
                self->OpenSelected();
                return 0;
            default:
                break;
        }
    }
    if (message == WM_GETDLGCODE)
        return CallWindowProc(self->previousProc, hwnd, message, wParam, lParam) | DLGC_WANTALLKEYS;
    return CallWindowProc(self->previousProc, hwnd, message, wParam, lParam);
}

int RunFind(HWND owner, char16_t first) {
    FindScreen screen(first);
    screen.DoModal(owner, kScreenTemplate);
    // After Find, the shared visibility flag is set again and the owner is repainted.
    contentVisible = true;
    if (owner)
        InvalidateRect(owner, nullptr, TRUE);
    return 1;
}
