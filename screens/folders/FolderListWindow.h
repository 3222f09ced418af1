// The program's main window and home screen: a header band with the title
// and below it the list of the safe's folders. It owns the folder icons,
// loads the shared pictures and the card icon pack (SharedObjects), runs
// the login at creation and the lock sequence when the idle timer fires,
// loads the folders at the first login, edits folder names in place and
// opens the settings, the password change and the about box.
//
// One object exists while the program runs; it is created by the
// program's start and destroyed at teardown (its window and list with it).
// The shared objects it loads are released by the start-up code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Types.h"
#include "screens/shared/LockHolders.h"
#include "ui/CustomControl.h"
#include "ui/CustomList.h"
#include "ui/IconPack.h"
#include "ui/IconSet.h"

class ActivityWatch;
class SyncCoordinator;

constexpr int kCommandOpen = 40025;
constexpr int kCommandNewFolder = 40020;
constexpr int kCommandRename = 40021;
constexpr int kCommandDelete = 40022;
constexpr int kCommandSettings = 40023;
constexpr int kCommandChangePassword = 40108;
constexpr int kCommandFind = 40110;
constexpr int kCommandRecentlyDeleted = 40151;
constexpr int kCommandSyncNow = 40160;
constexpr int kCommandSync = 40161;
constexpr UINT kIconPreloadTimer = 667;

class FolderListWindow : public CustomControl {
public:
    FolderListWindow();
    ~FolderListWindow() override;

    // Loads the pictures and packs, creates the full-screen window, runs the
    // login loop, then creates and fills the folder list. False when the
    // program must end: *exitCode is 2 (resources, the password dialog
    // could not be shown, Exit chosen) or 0 (the folders could not be
    // loaded, after the user was told).
    bool CreateMain(ActivityWatch* watch, int* exitCode);

    // The lock sequence: the password dialog over everything until the
    // right password, then the focus back where it was.
    void Lock();

    int OnPaint() override;
    int OnEraseBackground(HDC dc) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(int id, int code) override;
    int OnInitMenuPopup(int index, HMENU menu) override;
    int OnActivate(int active, LPARAM lParam) override;
    int OnBackKey(WPARAM wParam, LPARAM lParam) override;
    int OnClose() override;
    int OnSize() override;
    void OnMouse(int x, int y, int kind) override;

    CustomList& List() { return list; }
    int RenameIndex() const { return renameIndex; }
    // 1 while the Attention row stands above the folders (something needs
    // attention), else 0: list row r shows folder r - AttentionRows().
    int AttentionRows() const { return attentionRows; }

    // Folder editing.
    void NewFolder();
    void RenameFolder();
    void DeleteFolder();
    void MakeEditBar();
    bool CommitName();
    void CancelName();
    void ShowFolderMenu();

private:
    bool LoadResources();
    bool LoadBackgrounds();
    void MakeMainBar();
    void FillList();
    // Loads folders and templates at the first login; false on failure.
    bool LoadFolders();
    void OpenSelected();
    void BringSelectedIntoView();
    // The password dialog until it ends with something else than Cancel;
    // its result.
    INT_PTR RunPasswordDialog();
    // The lock: every screen and the model wipe the safe's texts (the typed
    // ones sealed), and the drawn texts and the unused stack are wiped.
    // Does nothing when already done (going away, then the lock).
    void ScrubForLock();
    // After the right password: the model read again in place, the screens
    // filled again.
    void RestoreAfterUnlock();
    void ScrubOwnTexts();
    void RestoreOwnTexts();
    // The unlocked time begins: the sync merges the other devices' bundles.
    void BeginSync();
    // A sync changed the safe: the folders are read anew (no screen is
    // open above the list), or the safe was closed and the lock follows.
    void ReloadAfterSync(bool changed);
    void OpenSyncScreen();

    CustomList list;
    IconPack folderPack;
    PackIconSet iconSource;
    ActivityWatch* watch = nullptr;
    int topBand = 0;
    int attentionRows = 0;
    // The cards needing attention, worked out again only when the safe
    // changed or the day did (the estimate of every password takes time).
    struct AttentionCount {
        uint64_t changes = UINT64_MAX;
        int day = 0;
        size_t cards = 0;
    } attentionCount;
    std::unique_ptr<SyncCoordinator> sync;
    // A lock or going away that came while a sync run asked the user: done
    // once the run returned (the safe stays open under a run).
    bool lockAfterSync = false;
    bool awayAfterSync = false;
    int renameIndex = -1;  // a list row
    bool renameIsNew = false;
    HWND bar = nullptr;
    int preloadIndex = 0;
    bool foldersPending = true;
    bool loadFailed = false;
    bool openOnActivate = true;
    SealedEditorText typedName;  // the folder name being typed, while locked
    // Made with the window, before any screen: the outermost holder.
    LockHolder lockHolder{[this] { ScrubOwnTexts(); }, [this] { RestoreOwnTexts(); }};
};
