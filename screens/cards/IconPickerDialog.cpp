/*
 * Runs the icon picker as a modal dialog. OnInitDialog builds Done and Cancel soft keys and places
 * a SelectIconGrid under a title band 30 scaled units high, preselecting the card's current icon.
 * The card numbers icons from 1 while the grid counts from 0, so every crossing adds or subtracts
 * one. A tap in the grid (MSG_ICON_CHOSEN) and Done, which asks the grid for its selection, both
 * go through Choose. Choose stores a change only for a valid, different index and then ends the
 * dialog with IDOK.
 */
#include "screens/cards/IconPickerDialog.h"

#include "localization/Localizer.h"
#include "model/Card.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/window/Dialog.h"
#include "screens/cards/CardScreenKit.h"
#include "shell/ActivityWatch.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/IconPack.h"
#include "ui/SoftKeys.h"

int IconPickerDialog::OnInitDialog() {
    BaseWindow::OnInitDialog();
    softKeyBar = CreateSoftKeyBar(window, kBarTwoKeys, false);
    SetLeftSoftKey(softKeyBar, true, "IDS_CAP_DONE", IDOK);
    SetRightSoftKey(softKeyBar, true, "IDS_CAP_CANCEL", IDCANCEL);
    const int top = AppProfile().Scale(30);
    if (grid.Create(window, u"", 0, top, ClientWidth(), ClientHeight() - top,
                    WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0)) {
        // The grid counts from 0 and the card from 1, so card icon 3 selects grid cell 2.
        grid.SetSelectedIcon(card->Icon() - 1);
        grid.Focus();
    }
    TouchActivity();
    initialised = true;
    return 0;
}

int IconPickerDialog::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (contentVisible) {
        platform::GdiOwner<HFONT> font(CreateAppFont(kFontRoleTitle, true, false));
        platform::ScopedSelect select(dc, font);
        SetTextColor(dc, RGB(86, 181, 250));
        SetBkMode(dc, TRANSPARENT);
        RECT r{5, 0, ClientWidth(), AppProfile().Scale(30)};
        DrawText(dc, AppLocalizer().Text("IDS_SELECT_ICON").c_str(), -1, &r,
                 DT_VCENTER | DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX | DT_SINGLELINE);
    }
    EndPaint(window, &ps);
    return 1;
}

void IconPickerDialog::Choose(int index) {
    // An index out of range, or equal to the card's own icon, stores nothing but still ends with
    // IDOK; for example, grid index 4 with card icon 5 skips the store.
    if (index >= 0 && index < cards::CardIcons().Count() && index + 1 != card->Icon()) {
        const uint16_t before = card->Icon();
        // StoreCardChange gets the change and its undo; the undo puts back the number saved in
        // before.
        cards::StoreCardChange(
            window, card, [&] { card->SetIcon(static_cast<uint16_t>(index + 1)); },
            [&] { card->SetIcon(before); });
    }
    EndDialog(window, IDOK);
}

int IconPickerDialog::OnCommand(int id, int) {
    TouchActivity();
    if (id == IDOK) {
        // Without a grid window there is no selection to read, so Done ends the dialog as a
        // cancel.
        if (grid.Handle())
            Choose(static_cast<int>(SendMessage(grid.Handle(), MSG_ICON_SELECTED, 0, 0)));
        else
            EndDialog(window, IDCANCEL);
        return 1;
    }
    if (id == IDCANCEL) {
        EndDialog(window, IDCANCEL);
        return 1;
    }
    return 0;
}

LRESULT IconPickerDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MSG_ICON_CHOSEN)
        Choose(static_cast<int>(wParam));
    else if (message == MSG_ORIENTATION_CHANGED)
        SendMessage(GetParent(window), message, wParam, lParam);
    return 0;
}

int IconPickerDialog::OnActivate(int active, LPARAM lParam) {
    BaseWindow::OnActivate(active, lParam);
    // The input panel is hidden on every activation change, since the picker has no text field.
    AppProfile().ShowInputPanel(false);
    return 1;
}

int IconPickerDialog::OnSize() {
    // On a changed orientation the dialog sends itself MSG_ORIENTATION_CHANGED, which OnMessage
    // forwards to the parent.
    if (AppProfile().Refresh())
        SendMessage(window, MSG_ORIENTATION_CHANGED, 0, 0);
    // OnSize can arrive before OnInitDialog has made the grid, so it waits for initialised and a
    // grid handle.
    if (initialised && grid.Handle()) {
        const int top = AppProfile().Scale(30);
        MoveWindow(grid.Handle(), 0, top, ClientWidth(), ClientHeight() - top, TRUE);
    }
    return 1;
}

INT_PTR RunIconPicker(HWND owner, Card* card) {
    // A null card ends at once as a cancel, without opening a window.
    if (!card)
        return IDCANCEL;
    IconPickerDialog dialog(card);
    return dialog.Run(owner);
}
