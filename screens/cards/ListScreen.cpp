/*
 * Implements the behaviour the card list screens share. The list is borrowed through screenList
 * and placed under a header band. Header scales the band from headerUnits on every call, so its
 * height follows a rotation. StartCardRows is the setup sequence for screens of card rows. After
 * it, OnSize and LayOut keep the list fitted, OnMessage routes the list's background painting and
 * Enter, and the table given to SetMenu fills the Menu soft key's popup.
 */
#include "screens/cards/ListScreen.h"

#include "localization/Localizer.h"
#include "platform/window/Dialog.h"
#include "screens/cards/CardScreenKit.h"
#include "shell/ActivityWatch.h"
#include "shell/AppMessages.h"
#include "ui/AppProfile.h"
#include "ui/CustomList.h"
#include "ui/IconPack.h"
#include "ui/IconSet.h"
#include "ui/SoftKeys.h"

ListScreen::ListScreen(CustomList* list, int headerUnits, int backResult)
    : screenList(list), headerUnits(headerUnits), backResult(backResult) {}

int ListScreen::Header() {
    return AppProfile().Scale(headerUnits);
}

using cards::CardIcons;
using cards::kCmdDone;
using cards::kCmdMenu;

void ListScreen::StartCardRows(PackIconSet& icons, const std::function<void()>& refill) {
    softKeyBar = CreateSoftKeyBar(window, kBarMenuKey, false);
    OverrideBackKey();
    SetLeftSoftKey(softKeyBar, true, "IDS_CAP_DONE", kCmdDone);
    SetRightSoftKey(softKeyBar, true, "IDS_CAP_MENU", kCmdMenu);
    // The card icons are attached and handed to the list before the list is made and filled by
    // refill.
    icons.Attach(&CardIcons());
    screenList->SetIconSet(&icons);
    CreateList();
    screenList->SetMargins(0, 5);
    refill();
    // Row 0 is selected only after refill, once the rows exist.
    screenList->SetSelection(0);
    screenList->Repaint();
    screenList->Focus();
    TouchActivity();
    contentVisible = true;
}

bool ListScreen::CreateList() {
    if (!screenList->Create(window, u"", 0, Header(), ClientWidth(), ClientHeight() - Header(),
                            WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0)) {
        return false;
    }
    // With the parent painting its background, the list asks through MSG_LIST_BACKGROUND, which
    // OnMessage answers with PaintListBackground.
    screenList->SetParentPaintsBackground(true);
    return true;
}

// Erasing is skipped; the screen paints its whole client itself.
int ListScreen::OnEraseBackground(HDC) {
    return 1;
}

LRESULT ListScreen::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case MSG_LIST_BACKGROUND:
            cards::PaintListBackground(window, reinterpret_cast<const ::ListBackground*>(wParam),
                                       Header());
            return 1;
        case MSG_LIST_ENTER:
            OnDefaultAction();
            return 0;
        case MSG_ORIENTATION_CHANGED:
            SendMessage(GetParent(window), message, wParam, lParam);
            return 0;
        default:
            return 0;
    }
}

int ListScreen::OnInitMenuPopup(int index, HMENU menu) {
    // Only the Menu soft key's popup is filled, and only once SetMenu has given a table.
    if (index == cards::kCmdMenu && menuTable)
        AppLocalizer().FillMenu(menu, menuTable, menuCount, menuStates);
    return 0;
}

int ListScreen::OnBackKey(WPARAM, LPARAM lParam) {
    // Only a back key message with bit 0x1000 of lParam set ends the screen with backResult; any
    // other is consumed without effect, since 1 is returned either way.
    if (lParam & 0x1000)
        EndDialog(window, backResult);
    return 1;
}

int ListScreen::OnSize() {
    if (AppProfile().Refresh())
        SendMessage(window, MSG_ORIENTATION_CHANGED, 0, 0);
    LayOut();
    return 1;
}

void ListScreen::LayOut() {
    // OnSize can come before the list window exists, or on a screen with no list, so those cases
    // return early.
    if (!screenList || !screenList->Handle())
        return;
    screenList->MoveList(0, Header(), ClientWidth(), ClientHeight() - Header());
    // A smaller list can leave the scroll offset past the last row, so it is clamped before the
    // layout update and repaint.
    screenList->ClampScroll();
    screenList->UpdateLayout();
    screenList->Repaint();
}

void ListScreen::BringIntoView() {
    RECT r;
    GetWindowRect(window, &r);
    // The visible height is the window's outer height minus the band; for example, 320 - 30 = 290
    // pixels.
    cards::BringSelectionIntoView(*screenList, (r.bottom - r.top) - Header());
}

// The pointers are kept, not copied, so the table and states must outlive the screen.
void ListScreen::SetMenu(const MenuEntry* table, size_t count, MenuItemState* states) {
    menuTable = table;
    menuCount = count;
    menuStates = states;
}
