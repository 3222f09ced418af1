/*
 * Runs the main window: a list of folders, topped by an Attention row when any card needs
 * attention, with the folder commands, locking and sync. CreateMain loads the resources, creates
 * the window and shows the password dialog; the folders themselves are loaded when the safe
 * reports itself open, and only then is the list created and sync begun. Lock wipes every screen's
 * texts, closes the safe and shows the password dialog again; RestoreAfterUnlock reads the safe
 * back into the same objects. Sync results pass through ReloadAfterSync, which also runs a lock or
 * close that was put off while sync was busy. attentionRows is the offset between list rows and
 * folder indices, used here and by the folder editing code.
 */
#include "screens/folders/FolderListWindow.h"

#include <memory>
#include <set>
#include <string>

#include "localization/Localizer.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/FindIndex.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/RecentlyDeleted.h"
#include "model/SafeDatabase.h"
#include "model/TemplateList.h"
#include "model/attention/Attention.h"
#include "platform/controls/Clipboard.h"
#include "platform/controls/ControlDefs.h"
#include "platform/controls/MessageBox.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/system/SystemApi.h"
#include "platform/window/Shell.h"
#include "screens/access/AboutBox.h"
#include "screens/access/ChangePasswordDialog.h"
#include "screens/access/DamageNotice.h"
#include "screens/access/MessageDialog.h"
#include "screens/access/PasswordDialog.h"
#include "screens/folders/NameCollation.h"
#include "screens/folders/SettingsDialog.h"
#include "screens/folders/SyncCoordinator.h"
#include "screens/folders/SyncScreen.h"
#include "screens/shared/OpenFolder.h"
#include "screens/shared/SharedObjects.h"
#include "shell/ActivityWatch.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/SkinImage.h"
#include "ui/SoftKeys.h"

namespace {

// Entries of the menu key's popup, filled with their localized texts by OnInitMenuPopup.
const MenuEntry kMainMenu[] = {{kCommandFind, "IDS_CAP_FIND"},
                               {kCommandNewFolder, "IDS_NEW_FOLDER"},
                               {kCommandRename, "IDS_POPUP_MENU_RENAME"},
                               {kCommandDelete, "IDS_POPUP_MENU_DELETE"},
                               {kCommandRecentlyDeleted, "IDS_RECENTLY_DELETED"},
                               {kCommandSyncNow, "IDS_SYNC_NOW"},
                               {kCommandSync, "IDS_SYNC_MENU"},
                               {kCommandChangePassword, "IDS_CAP_CHANGE_PASS"},
                               {kCommandSettings, "IDS_CAP_SETTINGS"},
                               {kCommandAbout, "IDS_CAP_ABOUT"},
                               {kCommandExit, "IDS_CAP_EXIT"}};

// Creates the shared image on first use and loads it from the resource path; false if the path or
// the file cannot be had.
bool LoadPicture(std::unique_ptr<SkinImage>& image, const char16_t* name) {
    if (!image)
        image = std::make_unique<SkinImage>();
    char16_t path[DeviceProfile::kMaxPath] = {};
    return AppProfile().ResourcePath(name, path, true, true) && image->LoadFile(path);
}

void LoadingError() {
    ShowMessage(nullptr, "IDS_ERROR_LOADING", "IDS_MSG_ERROR", kMessageError);
}

// A card none of whose fields holds a value.
bool IsEmptyCard(const Card& card) {
    // A card with no fields counts as empty too.
    for (size_t i = 0; i < card.FieldCount(); ++i)
        if (!card.FieldAt(i)->Value().empty())
            return false;
    return true;
}

// The number of cards that need attention.
size_t CardsNeedingAttention(const FolderList& folders, const SafeDatabase* safe) {
    // Findings are sought with the device's date and the default window, and with the safe's meta
    // record when a safe is given.
    const auto findings = attention::FindAttention(
        folders,
        {attention::DeviceToday(), attention::kDefaultWindowDays, safe ? safe->Meta() : nullptr});
    // A card may have several findings; the set counts each card once.
    std::set<const Card*> cards;
    for (const attention::Finding& finding : findings)
        cards.insert(finding.card);
    return cards.size();
}

}  // namespace

FolderListWindow::FolderListWindow() : CustomControl(u"Zafora") {}

FolderListWindow::~FolderListWindow() {
    // The sync coordinator is released before the list and the window are destroyed.
    sync.reset();
    if (list.Handle())
        DestroyWindow(list.Handle());
    if (window)
        DestroyWindow(window);
    Shared().mainWindow = nullptr;
}

bool FolderListWindow::LoadBackgrounds() {
    return LoadPicture(Shared().listBackground, u"listbk.png") &&
           LoadPicture(Shared().dialogBackground, u"zf_wm_back.png");
}

bool FolderListWindow::LoadResources() {
    // A scale factor of 2 picks the high-resolution packs, any other factor the low ones.
    const bool high = AppProfile().Scale(1) == 2;
    char16_t path[DeviceProfile::kMaxPath] = {};
    if (!Shared().iconPack)
        Shared().iconPack = std::make_unique<IconPack>();
    // The icon pack, the backgrounds and the folder pack are loaded in that order, and the first
    // failure shows the loading error and returns false.
    if (!AppProfile().ResourcePath(high ? u"icon.hgh.pak" : u"icon.low.pak", path, false, false) ||
        !Shared().iconPack->Open(path)) {
        LoadingError();
        return false;
    }
    if (!LoadBackgrounds()) {
        LoadingError();
        return false;
    }
    if (!AppProfile().ResourcePath(high ? u"folder.hgh.pak" : u"folder.low.pak", path, false,
                                   false) ||
        !folderPack.Open(path)) {
        LoadingError();
        return false;
    }
    // Folder icons come from the folder pack, not the shared icon pack.
    iconSource.Attach(&folderPack);
    list.SetIconSet(&iconSource);
    list.SetMargins(4, 10);
    return true;
}

void FolderListWindow::MakeMainBar() {
    bar = CreateSoftKeyBar(window, kBarMenuKey, false);
    if (!bar) {
        ShowMessage(window, "IDS_MSG_ERROR", nullptr, kMessageError);
        return;
    }
    // Escape is overridden so the bar reports it to the window, where the Back key is handled.
    SendMessage(bar, SHCMBM_OVERRIDEKEY, VK_ESCAPE,
                MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
    SetLeftSoftKey(bar, true, "IDS_CAP_OPEN", kCommandOpen);
    // Command 0: the right key opens the menu rather than sending a command.
    SetRightSoftKey(bar, true, "IDS_CAP_MENU", 0);
}

void FolderListWindow::FillList() {
    FolderList* folders = Shared().folders.get();
    const int count = folders ? static_cast<int>(folders->Count()) : 0;
    const datetext::CalendarDate today = attention::DeviceToday();
    // One number per calendar day, for example year 1, month 1, day 1 gives (12 + 1) * 31 + 1 =
    // 404, so the attention count is kept until the safe changes or the day turns.
    const int day = (today.year * 12 + today.month) * 31 + today.day;
    const uint64_t changes = Shared().safe ? Shared().safe->Changes() : 0;
    // Counting attention walks every card, so the result is cached with the change counter and day
    // it was taken on.
    if (folders && (changes != attentionCount.changes || day != attentionCount.day))
        attentionCount = {changes, day, CardsNeedingAttention(*folders, Shared().safe)};
    const size_t needing = folders ? attentionCount.cards : 0;
    // At most one Attention row, and none without folders or with nothing needing attention.
    attentionRows = needing > 0 ? 1 : 0;
    list.SetCount(attentionRows + count);
    if (attentionRows) {
        // The decimal digits are ASCII, so widening each character gives the UTF-16 text.
        const std::string number = std::to_string(needing);
        list.SetItemIcon(0, 0);
        list.SetItemText(
            0, AppLocalizer()
                   .TextWith("IDS_ATTENTION_ROW", std::u16string(number.begin(), number.end()))
                   .c_str());
    }
    for (int i = 0; i < count; ++i) {
        list.SetItemIcon(attentionRows + i, 0);
        list.SetItemText(attentionRows + i, folders->At(static_cast<size_t>(i))->Name().c_str());
    }
}

// Cancel cannot dismiss the password dialog: it is shown again until it returns something else.
INT_PTR FolderListWindow::RunPasswordDialog() {
    for (;;) {
        PasswordDialog dialog(Shared().safe);
        dialog.SetSafePath(SafePath());
        const INT_PTR result = dialog.DoModal(window, kScreenTemplate);
        if (result != IDCANCEL)
            return result;
    }
}

// The exit code stays 2 for every failure before the password is given, and becomes 0 when loading
// the folders failed or everything succeeded.
bool FolderListWindow::CreateMain(ActivityWatch* activityWatch, int* exitCode) {
    *exitCode = 2;
    watch = activityWatch;
    topBand = AppProfile().Scale(30);
    SetWaitCursor(true);
    if (!LoadResources()) {
        SetWaitCursor(false);
        return false;
    }
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    if (!Create(nullptr, u"Zafora", 0, 0, width, height, WS_VISIBLE, 0, 0)) {
        SetWaitCursor(false);
        return false;
    }
    Shared().mainWindow = window;
    sync = std::make_unique<SyncCoordinator>(window);
    // Icons of the shared pack are read one per timer tick after the window is up (see WM_TIMER).
    SetTimer(window, kIconPreloadTimer, 1500, nullptr);
    preloadIndex = 0;
    SetWaitCursor(false);
    SHINITDLGINFO info;
    info.dwMask = SHIDIM_FLAGS;
    info.hDlg = window;
    info.dwFlags = SHIDIF_SIZEDLGFULLSCREEN;
    SHInitDialog(&info);
    SetForegroundWindow(window);
    MakeMainBar();
    // Folders, cards and card types are listed in the device locale's order.
    if (Shared().safe)
        Shared().safe->SetNameOrder(DeviceNameOrder());

    const INT_PTR result = RunPasswordDialog();
    if (result == kCommandExit)
        return false;
    // The dialog could not be shown at all: no safe is open.
    if (result != IDOK)
        return false;
    // Set by the MSG_SAFE_OPENED handler when the folders of the opened safe could not be loaded.
    if (loadFailed) {
        *exitCode = 0;
        return false;
    }
    watch->Start(window, -1);
    // A sync in progress puts the close off: awayAfterSync makes ReloadAfterSync do it once the
    // sync returns.
    watch->SetAwayHandler([this] {
        if (sync->Busy()) {
            sync->CancelQuestion();
            awayAfterSync = true;
            return;
        }
        sync->End();
        ScrubForLock();
        Shared().safe->Close();
    });
    RECT client;
    GetClientRect(window, &client);
    // The list fills the client area below the title band.
    if (!list.Create(window, u"", 0, topBand, client.right, client.bottom - topBand,
                     WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0))
        return false;
    list.SetParentPaintsBackground(true);
    FillList();
    // The Attention row does not take the selection: Enter opens the first
    // folder as it always did, and Up reaches the row.
    list.SetSelection(attentionRows);
    list.Redraw(true);
    list.Focus();
    BeginSync();
    watch->Touch();
    *exitCode = 0;
    return true;
}

void FolderListWindow::BeginSync() {
    // The result of the first sync goes straight to ReloadAfterSync.
    sync->WarnOnceAboutSyncedFolder();
    ReloadAfterSync(sync->Begin());
}

// A put-off away close comes first, then a put-off lock; only then do the sync's changes count.
void FolderListWindow::ReloadAfterSync(bool changed) {
    if (awayAfterSync) {
        awayAfterSync = false;
        sync->End();
        ScrubForLock();
        Shared().safe->Close();
        return;
    }
    if (lockAfterSync) {
        Lock();
        return;
    }
    if (!changed)
        return;
    // A sync that closed the safe leaves nothing to reload, so the program locks.
    if (sync->SafeClosed()) {
        Lock();
        return;
    }
    // Cards may have come, gone or moved: the folders are read anew.
    Shared().findIndex.reset();
    if (!LoadFolders())
        return;
    const int selected = list.Selection();
    FillList();
    // The old selection is clamped to the new rows: row 5 with four rows left becomes row 3, and
    // no selection becomes row 0.
    list.SetSelection(std::min(std::max(selected, 0), list.Count() - 1));
    list.Repaint();
    Invalidate(nullptr, true);
}

void FolderListWindow::OpenSyncScreen() {
    // Changed sync settings are applied through ReloadAfterSync only when the screen ends with OK.
    SyncScreen screen(sync->Seen(), sync->SyncedFolderWarning());
    if (screen.DoModal(window, kScreenTemplate) == IDOK)
        ReloadAfterSync(sync->SettingsChanged());
    list.Repaint();
    TouchActivity();
}

// Loads into a new list, so a failure leaves the shared folders as they were.
bool FolderListWindow::LoadFolders() {
    SetWaitCursor(true);
    auto folders = std::make_unique<FolderList>();
    if (!Shared().safe->LoadFolders(*folders)) {
        SetWaitCursor(false);
        ShowMessage(nullptr, "IDS_ERROR_LOADING", "IDS_MSG_ERROR", kMessageError);
        return false;
    }
    // What was deleted more than 30 days ago goes for good.
    if (!Shared().safe->IsReadOnly())
        EmptyExpiredDeletions(*Shared().safe, Shared().safe->NewStamp().Millis());
    folders->Sort();
    Shared().folders = std::move(folders);
    // Templates are loaded after the folders are in place and sorted by the safe's order.
    auto templates = std::make_unique<TemplateList>();
    if (!Shared().safe->LoadTemplates(SafeDatabase::kTemplateRecords, templates.get())) {
        SetWaitCursor(false);
        MessageBox(nullptr, AppLocalizer().Text("IDS_MSG_ERROR").c_str(), nullptr, MB_ICONERROR);
        return false;
    }
    templates->Sort(Shared().safe->Order());
    Shared().templates = std::move(templates);
    // A read-only safe keeps every record as it is, empty cards too.
    FolderList& list = *Shared().folders;
    for (size_t f = 0; f < list.Count() && !Shared().safe->IsReadOnly(); ++f) {
        Folder* folder = list.At(f);
        // The index moves on only when no card was removed, so consecutive empty cards are all
        // removed.
        for (size_t c = 0; c < folder->CardCount();) {
            if (IsEmptyCard(*folder->CardAt(c)))
                folder->RemoveCardAt(c);
            else
                ++c;
        }
    }
    // No load is waiting any more, so MSG_SAFE_OPENED will not load the folders again.
    foldersPending = false;
    SetWaitCursor(false);
    return true;
}

void FolderListWindow::Lock() {
    // A lock during a sync is put off: lockAfterSync makes ReloadAfterSync lock once the sync
    // returns.
    if (sync->Busy()) {
        sync->CancelQuestion();
        lockAfterSync = true;
        return;
    }
    lockAfterSync = false;
    // The focused window is kept before the watch stops, so it can be focused again after unlock.
    HWND focus = watch->SavedFocus();
    watch->Stop();
    sync->End();
    platform::ForgetCopiedText();  // a copied value does not outlive the lock
    // While false, OnPaint paints the window white without the title.
    contentVisible = false;
    ScrubForLock();
    // A locked program holds no key: the password dialog opens the safe anew.
    Shared().safe->Close();
    const INT_PTR result = RunPasswordDialog();
    contentVisible = true;
    // Only the right password unlocks. Exit, or a close that ended the
    // dialog unanswered ("Destroy"), ends the program: the screens below
    // unwind with their texts still wiped and the safe still closed.
    if (result != IDOK)
        return;
    RestoreAfterUnlock();
    if (focus && IsWindow(focus)) {
        SetActiveWindow(focus);
        SetFocus(focus);
    }
    // While locked the screens were laid out but not drawn (the screen may
    // have turned): draw every window again rather than wait for a key.
    InvalidateRect(nullptr, nullptr, TRUE);
    BeginSync();
    watch->Touch();
}

void FolderListWindow::ScrubForLock() {
    // Scrubbing runs once per lock, however many times it is asked for.
    if (LockHoldersScrubbed())
        return;
    ScrubLockHolders();
    if (Shared().findIndex)
        Shared().findIndex->Scrub();
    if (Shared().folders)
        Shared().folders->Scrub();
    // Texts kept by bitmaps and what is left on unused stack are wiped too.
    platform::Bitmap::ForgetAllTexts();
    secure::WipeUnusedStack();
}

void FolderListWindow::RestoreAfterUnlock() {
    // Nothing was scrubbed, so there is nothing to read back.
    if (!LockHoldersScrubbed())
        return;
    // Read into the same objects: every screen keeps its folder and card,
    // and the first load's clean-ups do not run again. The meta record (the
    // lineage and sync key, what Attention was told) comes back with them.
    if (Shared().folders && !Shared().safe->ReloadFolders(*Shared().folders))
        LoadingError();
    RestoreLockHolders();
}

void FolderListWindow::ScrubOwnTexts() {
    list.ScrubTexts();
    if (HWND editor = list.Editor()) {
        // A name being typed is sealed away from the editor so that RestoreOwnTexts can put it
        // back.
        typedName.Seal(editor);
    }
}

void FolderListWindow::RestoreOwnTexts() {
    // Clearing the cache makes FillList count the cards needing attention again.
    attentionCount = {};  // the safe was opened anew
    FillList();
    typedName.Restore(list.Editor());
}

// Returning 1 skips the default erase; OnPaint and the list's background message paint instead.
int FolderListWindow::OnEraseBackground(HDC) {
    return 1;
}

int FolderListWindow::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // While locked only plain white is drawn, so neither the title nor anything else shows.
    if (contentVisible) {
        RECT band{0, 0, Width(), topBand};
        FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The font is released and deselected when these owners go out of scope at the end of the
        // block.
        platform::GdiOwner<HFONT> font(CreateAppFont(18, true, false));
        platform::ScopedSelect select(dc, font);
        SetTextColor(dc, RGB(86, 181, 250));
        SetBkMode(dc, TRANSPARENT);
        RECT text = band;
        text.left += AppProfile().Scale(4);
        const std::u16string title = AppLocalizer().Text("IDS_CATEGORIES");
        DrawText(dc, title.c_str(), -1, &text,
                 DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_VCENTER);
    } else {
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    EndPaint(window, &ps);
    return 1;
}

void FolderListWindow::BringSelectedIntoView() {
    if (list.Selection() >= 0)
        list.EnsureVisible(list.Selection());
}

void FolderListWindow::OpenSelected() {
    FolderList* folders = Shared().folders.get();
    const int selected = list.Selection();
    // The Attention row gives a negative index: with one Attention row, row 0 opens Attention and
    // row 2 opens folder 1.
    const int folder = selected - attentionRows;
    if (!folders || selected < 0 || folder >= static_cast<int>(folders->Count()))
        return;
    BringSelectedIntoView();
    if (folder < 0)
        OpenAttention(window);
    else
        OpenFolder(window, folders->At(static_cast<size_t>(folder)));
    contentVisible = true;
    FillList();
    // The Attention row may have come or gone: the same folder stays selected.
    list.SetSelection(folder < 0 ? 0 : attentionRows + folder);
    Invalidate(nullptr, true);
    Update();
    list.Repaint();
    TouchActivity();
}

// Every command counts as activity for the lock timer.
int FolderListWindow::OnCommand(int id, int) {
    TouchActivity();
    // Commands that change the safe are refused on a read-only safe before they run.
    const bool changes = id == kCommandNewFolder || id == kCommandRename || id == kCommandDelete ||
                         id == kCommandChangePassword;
    if (changes && RefuseWhileReadOnly(window, Shared().safe)) {
        list.Repaint();
        return 1;
    }
    switch (id) {
        case IDOK:
        case IDCANCEL:
            // OK and Cancel come from the edit bar and finish the open name edit.
            if (renameIndex >= 0)
                list.FinishEdit(id);
            return 1;
        case kCommandOpen:
            OpenSelected();
            return 1;
        case kCommandNewFolder:
            NewFolder();
            return 1;
        case kCommandRename:
            RenameFolder();
            return 1;
        case kCommandDelete:
            DeleteFolder();
            return 1;
        case kCommandSettings: {
            SettingsDialog dialog(watch);
            // Changed settings relabel the soft keys and redraw the window.
            if (dialog.Run(window)) {
                SetLeftSoftKey(bar, true, "IDS_CAP_OPEN", kCommandOpen);
                SetRightSoftKey(bar, true, "IDS_CAP_MENU", 0);
                Invalidate(nullptr, true);
            }
            list.Repaint();
            TouchActivity();
            return 1;
        }
        case kCommandChangePassword: {
            ChangePasswordDialog dialog(Shared().safe);
            dialog.SetSafePath(SafePath());
            dialog.DoModal(window, kScreenTemplate);
            list.Repaint();
            TouchActivity();
            return 1;
        }
        case kCommandRecentlyDeleted:
            // A restore adds folders and cards.
            OpenRecentlyDeleted(window);
            FillList();
            list.Repaint();
            TouchActivity();
            return 1;
        case kCommandSyncNow:
            ReloadAfterSync(sync->SyncNow());
            list.Repaint();
            TouchActivity();
            return 1;
        case kCommandSync:
            OpenSyncScreen();
            return 1;
        case kCommandFind:
            OpenFind(window, 0);
            list.Repaint();
            TouchActivity();
            return 1;
        case kCommandAbout:
            ShowAboutBox(window);
            list.Repaint();
            TouchActivity();
            return 1;
        case kCommandExit:
            PostMessage(window, WM_CLOSE, 0, 0);
            return 1;
        default:
            return 0;
    }
}

int FolderListWindow::OnInitMenuPopup(int index, HMENU menu) {
    // Only the menu key's popup is filled from kMainMenu.
    if (index == kMenuKeyCommand)
        AppLocalizer().FillMenu(menu, kMainMenu, std::size(kMainMenu), nullptr);
    return 0;
}

LRESULT FolderListWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header && header->code == GN_CONTEXTMENU) {
                ShowFolderMenu();
                return 0;
            }
            break;
        }
        case WM_TIMER:
            // One icon is read per tick; the timer stops once the pack is done or missing.
            if (wParam == kIconPreloadTimer) {
                IconPack* pack = Shared().iconPack.get();
                if (!pack || preloadIndex >= pack->Count())
                    KillTimer(window, kIconPreloadTimer);
                else
                    pack->Icon(preloadIndex++);
                return 0;
            }
            if (wParam == kSyncTimer) {
                sync->OnTimer();
                return 0;
            }
            // Any other timer id locks the program.
            Lock();
            return 0;
        case MSG_LIST_TAPPED:
            // A tap opens the selection only when openOnActivate is set, so the first tap after
            // the context menu only re-arms it.
            if (renameIndex < 0) {
                if (openOnActivate)
                    SendMessage(window, WM_COMMAND, kCommandOpen, 0);
                openOnActivate = true;
                return 1;
            }
            SendMessage(window, MSG_LIST_EDIT, kEditCommit, 0);
            openOnActivate = true;
            // While the name is still being edited after the commit (a refused name), 0 is
            // returned.
            return renameIndex < 0 ? 1 : 0;
        case MSG_LIST_BACKGROUND: {
            auto* record = reinterpret_cast<ListBackground*>(wParam);
            if (!record)
                break;
            const RECT& r = record->rect;
            if (SkinImage* back = Shared().listBackground.get())
                back->Draw(record->dc, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           r.left + 1, r.top + record->yOffset + topBand + 1);
            else
                FillRect(record->dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            return 1;
        }
        case MSG_LIST_EDIT:
            // The bar is rebuilt by CommitName, CancelName or MakeEditBar for the kind of edit
            // message received.
            if (bar) {
                DestroyWindow(bar);
                bar = nullptr;
            }
            if (wParam == kEditCommit)
                CommitName();
            else if (wParam == kEditCancel)
                CancelName();
            else if (wParam == kEditStarting)
                MakeEditBar();
            // A merge put off during the edit is posted once no name is being edited.
            if (renameIndex < 0 && sync->MergeWaiting())
                PostMessage(window, MSG_SYNC_FOLDER_CHANGED, 0, 0);
            return 1;
        case MSG_LIST_CHAR:
            // On a device with a keyboard, typing on the folders starts Find.
            if (renameIndex < 0 && AppProfile().HasKeyboard() && Shared().folders) {
                OpenFind(window, static_cast<char16_t>(wParam));
                list.Repaint();
                TouchActivity();
            }
            return 1;
        case MSG_PASSWORD_CHANGED:
            sync->PasswordChanged(reinterpret_cast<const char16_t*>(lParam));
            return 1;
        case MSG_SYNC_FOLDER_CHANGED:
            // Not under a name being typed: the merge waits for the name.
            if (renameIndex < 0)
                ReloadAfterSync(sync->OnFolderChanged());
            else
                sync->MergeLater();
            return 1;
        case MSG_SAFE_OPENED:
            sync->KeepUnlockPassword(reinterpret_cast<const char16_t*>(lParam));
            // The folders of a safe just opened are loaded here; a failure is passed to CreateMain
            // through loadFailed.
            if (foldersPending && !LoadFolders()) {
                loadFailed = true;
                foldersPending = false;
            }
            return 1;
        case MSG_LIST_ENTER:
            OnCommand(kCommandOpen, 0);
            return 1;
        case MSG_ORIENTATION_CHANGED:
            // Background images are loaded again for the screen's new shape.
            if (!LoadBackgrounds())
                LoadingError();
            return 1;
        default:
            break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

int FolderListWindow::OnClose() {
    // Leaving: what this device changed goes to the others.
    if (sync)
        sync->End();
    return CustomControl::OnClose();
}

void FolderListWindow::OnMouse(int, int, int kind) {
    // A mouse event of kind 1 while a name is being edited commits that name.
    if (kind == 1 && renameIndex >= 0)
        SendMessage(window, MSG_LIST_EDIT, kEditCommit, 0);
}

int FolderListWindow::OnActivate(int active, LPARAM) {
    AppProfile().ShowInputPanel(false);
    // When the watch reports true on activation, the edit is refocused or the list repainted and
    // nothing else is done.
    const bool locked = watch && watch->OnAppActivate(active != 0);
    if (locked && active) {
        if (renameIndex >= 0) {
            list.FocusEditor();
            AppProfile().ShowInputPanel(true);
        } else {
            list.Repaint();
            AppProfile().ShowInputPanel(false);
        }
        return 1;
    }
    if (!locked && active && renameIndex >= 0)
        list.FocusEditor();
    // A merge that waited runs once the screen that closed has unwound
    // (it may still hold the folders that a merge reads anew).
    if (!locked && active && renameIndex < 0 && sync && sync->MergeWaiting())
        PostMessage(window, MSG_SYNC_FOLDER_CHANGED, 0, 0);
    return 1;
}

int FolderListWindow::OnBackKey(WPARAM wParam, LPARAM lParam) {
    if (renameIndex >= 0) {
        // During a name edit the Back key goes to the focused window, that is, the editor.
        SHSendBackToFocusWindow(WM_HOTKEY, wParam, lParam);
        return 1;
    }
    if (LOWORD(lParam) & MOD_KEYUP)
        SHNavigateBack();
    return 1;
}

int FolderListWindow::OnSize() {
    // A refreshed profile posts the orientation change, which reloads the backgrounds.
    if (AppProfile().Refresh())
        SendMessage(window, MSG_ORIENTATION_CHANGED, 0, 0);
    if (!window || !list.Handle())
        return 1;
    list.MoveList(0, topBand, Width(), Height() - topBand);
    // Rows that fitted may overflow the turned screen: the scroll bar follows.
    list.UpdateLayout();
    list.ClampScroll();
    // An open editor is kept visible and moved to its row after the layout change.
    if (renameIndex >= 0) {
        list.EnsureVisible(renameIndex);
        list.PlaceEditor(renameIndex);
        list.FollowScroll();
    }
    list.Repaint();
    Invalidate(nullptr, true);
    return 1;
}
