/*
 * Implements the behaviour shared by the two-line row screens: soft keys, filling, selection, the
 * title band and the routing of commands. OnInitDialog sets up the keys and the list and fills it
 * once. Subclasses write their rows from FillRows through SetRowCount and SetRow, and Refill adds
 * the empty row when none were written. Back and Cancel end the dialog; Enter, a tap and the
 * default action become the main command, which reaches the subclass's Run like the other
 * commands.
 */
#include "screens/cards/RowsScreen.h"

#include "localization/Localizer.h"
#include "platform/gfx/Gdi.h"
#include "platform/window/Dialog.h"
#include "screens/cards/CardScreenKit.h"
#include "shell/ActivityWatch.h"
#include "shell/AppMessages.h"
#include "ui/AppProfile.h"
#include "ui/SoftKeys.h"

using namespace cards;

RowsScreen::RowsScreen(const char* mainKey, int mainCommand, const MenuEntry* menu,
                       size_t menuCount)
    : ListScreen(&list, 30, kCmdRowsBack),
      mainKey(mainKey),
      mainCommand(mainCommand),
      menu(menu),
      menuCount(menuCount) {}

RowsScreen::~RowsScreen() = default;

int RowsScreen::OnInitDialog() {
    BaseWindow::OnInitDialog();
    softKeyBar = CreateSoftKeyBar(window, menu ? kBarMenuKey : kBarTwoKeys, false);
    OverrideBackKey();
    SetLeftSoftKey(softKeyBar, true, mainKey, mainCommand);
    if (menu) {
        SetMenu(menu, menuCount);
        SetRightSoftKey(softKeyBar, true, "IDS_CAP_MENU", kCmdMenu);
    } else {
        SetRightSoftKey(softKeyBar, true, "IDS_CAP_BACK", kCmdRowsBack);
    }
    // When the list cannot be created the screen stays up with no rows.
    if (!CreateList())
        return 0;
    Refill();
    list.SetSelection(0);
    list.Focus();
    TouchActivity();
    return 0;
}

void RowsScreen::SetRowCount(int count) {
    rows = count;
    // The list always holds at least one item so the empty row has a place; `rows` keeps the real
    // count that SelectedRow checks.
    list.SetCount(count > 0 ? count : 1);
}

void RowsScreen::SetRow(int index, const std::u16string& name, const std::u16string& value) {
    list.SetItemTexts(index, name.c_str(), value.c_str());
}

void RowsScreen::Refill() {
    // The selection is read before FillRows changes the count.
    const int selected = list.Selection();
    // Reset so that a FillRows that never calls SetRowCount counts as empty.
    rows = 0;
    FillRows();
    if (rows == 0) {
        list.SetCount(1);
        list.SetItemTexts(0, AppLocalizer().Text(EmptyKey()).c_str(), u"");
    }
    // A selection past the new end goes back to the top: with row 5 selected and 3 rows after the
    // fill, row 0 is selected.
    list.SetSelection(selected >= 0 && selected < list.Count() ? selected : 0);
    list.UpdateLayout();
    list.Repaint();
    InvalidateRect(window, nullptr, FALSE);
}

int RowsScreen::SelectedRow() const {
    const int row = list.Selection();
    return rows > 0 && row >= 0 && row < rows ? row : -1;
}

int RowsScreen::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (contentVisible) {
        const int width = ClientWidth();
        PaintHeader(dc, width, Header(), 0, Title().c_str(), width + 10);
    }
    EndPaint(window, &ps);
    return 1;
}

void RowsScreen::OnDefaultAction() {
    SendMessage(window, WM_COMMAND, mainCommand, 0);
}

int RowsScreen::OnCommand(int id, int) {
    TouchActivity();
    // Back and Cancel both end the dialog with kCmdRowsBack.
    if (id == kCmdRowsBack || id == IDCANCEL) {
        EndDialog(window, kCmdRowsBack);
        return 1;
    }
    // Enter arrives as IDOK and runs the main command.
    if (id == IDOK)
        id = mainCommand;
    // Zero and the menu key's command are not passed to Run.
    if (id != 0 && id != kCmdMenu) {
        BringIntoView();
        Run(id);
    }
    return 1;
}

LRESULT RowsScreen::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // A tap on a row runs the main command for that row.
    if (message == MSG_LIST_TAPPED) {
        list.Repaint();
        SendMessage(window, WM_COMMAND, mainCommand, 0);
        return 0;
    }
    return ListScreen::OnMessage(message, wParam, lParam);
}

int RowsScreen::OnActivate(int active, LPARAM lParam) {
    // The input panel is hidden every time the screen is activated.
    AppProfile().ShowInputPanel(false);
    BaseWindow::OnActivate(active, lParam);
    return 1;
}
