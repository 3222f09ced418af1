/*
 * Shows a folder that has no cards and starts the new-card flow from it. OpenFolderCards switches
 * between this screen and the card list: each screen reports on its way out whether the folder
 * gained its first card or lost its last one. RegisterCardScreens hooks the open-folder, find,
 * attention and recently-deleted handlers and starts watching copies. contentVisible is also set
 * from free functions here, so it is not state of one screen only.
 */
#include "screens/cards/EmptyFolderScreen.h"

#include "screens/cards/AttentionScreen.h"
#include "screens/cards/FindScreen.h"
#include "screens/cards/RecentlyDeletedScreen.h"

#include <iterator>
#include <string>
#include "platform/window/Dialog.h"

#include "localization/Localizer.h"
#include "localization/MenuEntry.h"
#include "model/Folder.h"
#include "platform/gfx/Gdi.h"
#include "screens/access/DamageNotice.h"
#include "screens/cards/CardListScreen.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/CopiedValue.h"
#include "screens/cards/NewCardFlow.h"
#include "screens/shared/OpenFolder.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"
#include "ui/SkinImage.h"
#include "ui/SoftKeys.h"

using namespace cards;

namespace {

// About only gives focus back to the screen.
const MenuEntry kMenu[] = {
    {kCmdNewCard, "IDS_CAP_NEW_ENTRY"},
    {kCmdAbout, "IDS_CAP_ABOUT"},
    {kCmdExit, "IDS_CAP_EXIT"},
};

}  // namespace

EmptyFolderScreen::EmptyFolderScreen(Folder* folder)
    : ListScreen(nullptr, 30, kCmdDone), folder(folder) {
    SetMenu(kMenu, std::size(kMenu));
}

int EmptyFolderScreen::OnInitDialog() {
    BaseWindow::OnInitDialog();
    softKeyBar = CreateSoftKeyBar(window, kBarMenuKey, false);
    SetLeftSoftKey(softKeyBar, true, "IDS_CAP_DONE", kCmdDone);
    SetRightSoftKey(softKeyBar, true, "IDS_CAP_MENU", kCmdMenu);
    OverrideBackKey();
    SetFocus(window);
    TouchActivity();
    contentVisible = true;
    return 0;
}

int EmptyFolderScreen::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // While the new-card flow runs over it, the screen draws nothing.
    if (contentVisible && !flowRunning) {
        const int width = ClientWidth(), height = ClientHeight(), header = Header();
        if (SkinImage* picture = cards::ListBackground())
            picture->Draw(dc, 0, 0, width, height, 0, 0);
        else {
            RECT all{0, 0, width, height};
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        }
        PaintHeader(dc, width, header, 0, folder->Name().c_str(), width);
        MoveToEx(dc, 0, header, nullptr);
        LineTo(dc, width, header);
        const std::u16string text = AppLocalizer().Text("IDS_NO_RECORDS");
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        // Centred as a block: the wrapped lines are measured first.
        RECT measured{5, 0, width - 5, 0};
        DrawText(dc, text.c_str(), -1, &measured,
                 DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        const int top = header + (height - header - (measured.bottom - measured.top)) / 2;
        RECT below{5, top > header ? top : header, width - 5, height};
        DrawText(dc, text.c_str(), -1, &below,
                 DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
    }
    EndPaint(window, &ps);
    return 1;
}

int EmptyFolderScreen::OnGetDlgCode(WPARAM wParam) {
    // Only Enter is asked for from the dialog manager, so it reaches OnKey.
    return wParam == VK_RETURN ? DLGC_WANTMESSAGE : 0;
}

int EmptyFolderScreen::OnKey(UINT key, int down) {
    if (!down)
        return 0;
    TouchActivity();
    // Enter starts a new card, through the same command as the menu.
    if (key == VK_RETURN)
        SendMessage(window, WM_COMMAND, kCmdNewCard, 0);
    return 1;
}

int EmptyFolderScreen::OnCommand(int id, int) {
    TouchActivity();
    switch (id) {
        case IDOK:
        case kCmdDone:
            EndDialog(window, kCmdDone);
            break;
        case kCmdExit:
            PostQuitMessage(0);
            break;
        case kCmdAbout:
            SetFocus(window);
            break;
        case kCmdNewCard: {
            // A read-only safe refuses here, and the screen stays as it is.
            if (RefuseWhileReadOnly(window, folder->Database()))
                break;
            flowRunning = true;
            const bool added = RunNewCardFlow(window, folder);
            flowRunning = false;
            if (added) {
                cardAdded = 1;
                // Hidden before ending so the closing screen does not repaint. cardAdded makes
                // OpenFolderCards show the card list next.
                contentVisible = false;
                EndDialog(window, kCmdDone);
            } else {
                // The flow was left without a card: the screen is painted again where the flow's
                // screens covered it.
                InvalidateRect(window, nullptr, TRUE);
                UpdateWindow(window);
            }
            break;
        }
        default:
            break;
    }
    return 1;
}

int EmptyFolderScreen::OnActivate(int active, LPARAM lParam) {
    // When the profile reports a change, the parent is told of an orientation change.
    if (AppProfile().Refresh())
        SendMessage(GetParent(window), MSG_ORIENTATION_CHANGED, 0, 0);
    AppProfile().ShowInputPanel(false);
    if (active)
        SetFocus(window);
    BaseWindow::OnActivate(active, lParam);
    return 1;
}

void EmptyFolderScreen::LayOut() {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

int OpenFolderCards(HWND owner, Folder* folder) {
    if (!folder)
        return 0;
    bool again = true;
    // For example, a folder with no cards shows this screen. Adding a card sets cardAdded, so the
    // loop shows the card list. If the card list then reports folderEmptied, this screen shows
    // again. Leaving either screen with no such change ends the loop.
    while (again) {
        if (folder->CardCount() > 0) {
            CardListScreen screen(folder);
            screen.DoModal(owner, kScreenTemplate);
            again = screen.folderEmptied != 0;
        } else {
            EmptyFolderScreen screen(folder);
            screen.DoModal(owner, kScreenTemplate);
            again = screen.cardAdded != 0;
        }
    }
    // Once the folder is closed, the shared visibility flag is set again and the owner is
    // repainted.
    contentVisible = true;
    if (owner)
        InvalidateRect(owner, nullptr, TRUE);
    return 1;
}

void RegisterCardScreens() {
    SetOpenFolderHandler(OpenFolderCards);
    SetFindHandler(RunFind);
    SetAttentionHandler(RunAttention);
    SetRecentlyDeletedHandler(RunRecentlyDeleted);
    // Copies are watched from registration on, not only from the first Copy.
    WatchCopiedValues();
}
