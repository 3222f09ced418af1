/*
 * Shows a full-screen list to pick one row from, under a title band. OnInitDialog sets up the Done
 * and Cancel soft keys, then lets the subclass set the list's margins and fill it, and selects the
 * first row. Done comes from the soft key, the default action or a tap on a row, and all three
 * reach OnCommand's IDOK. Done stores the selected index in choice and ends with doneResult.
 * Cancel resets choice to -1 and ends with IDCANCEL.
 */
#include "screens/cards/ChoiceScreen.h"

#include "localization/Localizer.h"
#include "platform/gfx/Gdi.h"
#include "platform/window/Dialog.h"
#include "screens/cards/CardScreenKit.h"
#include "shell/ActivityWatch.h"
#include "shell/DeviceProfile.h"
#include "ui/AppProfile.h"
#include "ui/SoftKeys.h"

using namespace cards;

// list is a member, so it is not yet constructed when the base receives its address.
ChoiceScreen::ChoiceScreen(const char* titleKey, int doneResult, int backResult)
    : ListScreen(&list, 30, backResult), titleKey(titleKey), doneResult(doneResult) {}

ChoiceScreen::~ChoiceScreen() = default;

int ChoiceScreen::OnInitDialog() {
    BaseWindow::OnInitDialog();
    softKeyBar = CreateSoftKeyBar(window, kBarTwoKeys, false);
    OverrideBackKey();
    SetLeftSoftKey(softKeyBar, true, "IDS_CAP_DONE", IDOK);
    SetRightSoftKey(softKeyBar, true, "IDS_CAP_CANCEL", IDCANCEL);
    SetListMargins(list);
    // If the list cannot be created, the screen stays without one: hasList remains false, so Done
    // chooses nothing.
    if (!CreateList())
        return 0;
    hasList = FillList(list);
    // With nothing to offer, the list is hidden and Done ends the screen without touching choice.
    if (!hasList) {
        list.Show(false);
        return 0;
    }
    list.UpdateLayout();
    list.SetSelection(0);
    list.Repaint();
    list.Focus();
    TouchActivity();
    return 0;
}

int ChoiceScreen::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (contentVisible) {
        const int width = ClientWidth();
        PaintHeader(dc, width, Header(), 0, AppLocalizer().Text(titleKey).c_str(), width + 10);
    }
    EndPaint(window, &ps);
    return 1;
}

void ChoiceScreen::OnDefaultAction() {
    SendMessage(window, WM_COMMAND, IDOK, 0);
}

int ChoiceScreen::OnCommand(int id, int) {
    TouchActivity();
    if (id == IDOK) {
        // With no list or no selected row, Done still ends with doneResult and leaves choice as it
        // was.
        if (hasList && list.Selection() >= 0) {
            BringIntoView();
            choice = list.Selection();
        }
        EndDialog(window, doneResult);
    } else if (id == IDCANCEL) {
        choice = -1;
        EndDialog(window, IDCANCEL);
    }
    return 1;
}

LRESULT ChoiceScreen::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case MSG_LIST_TAPPED:
            // A tap goes through the same IDOK path as Done, so choice is set in one place.
            list.Repaint();
            SendMessage(window, WM_COMMAND, IDOK, 0);
            return 0;
        default:
            return ListScreen::OnMessage(message, wParam, lParam);
    }
}

int ChoiceScreen::OnActivate(int active, LPARAM lParam) {
    AppProfile().ShowInputPanel(false);
    BaseWindow::OnActivate(active, lParam);
    return 1;
}
