// When the program syncs the safe through the storage card's sync folder,
// and what the user is told. With sync on (the Sync screen), the other
// devices' bundles are merged at the unlock and when the folder changes
// while unlocked; our bundle is written at the lock, 30 s after the last
// change while unlocked, and by "Sync now". A merge that would change the
// safe under an open screen waits until the folder list is in front again.
//
// One object lives with the main window. The unlocked time is bracketed by
// Begin (after the right password, folders loaded) and End (before the safe
// is closed); between them it holds one safesync::SyncRun. The folder
// watch posts MSG_SYNC_FOLDER_CHANGED and a timer (kSyncTimer) to the
// main window, which hands both on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/sync/SyncRun.h"
#include "platform/Types.h"
#include "screens/folders/SyncScreen.h"
#include "secure/Wipe.h"
#include "shell/SyncSettings.h"

namespace safesync {
class DiskBundleFolder;
}

constexpr UINT kSyncTimer = 668;

class MessageDialog;
class SyncPasswordDialog;

class SyncCoordinator : public safesync::SyncAsker {
public:
    // A written bundle waits this long after the last change.
    static constexpr int64_t kQuietMs = 30 * 1000;
    // How often the timer looks for changes.
    static constexpr UINT kTickMs = 5 * 1000;

    explicit SyncCoordinator(HWND mainWindow);
    ~SyncCoordinator() override;
    SyncCoordinator(const SyncCoordinator&) = delete;
    SyncCoordinator& operator=(const SyncCoordinator&) = delete;

    // The password just typed at the unlock, kept until Begin uses it.
    void KeepUnlockPassword(const char16_t* password);
    // The unlocked time starts: merges the other devices' bundles when sync
    // is on and the folder list is in front (else later). True when the
    // safe's content changed (the caller reads the folders again).
    bool Begin();
    // The unlocked time ends: writes our bundle when it changed.
    void End();
    // The settings changed on the Sync screen: starts or stops syncing.
    // Sync just turned on asks for the safe's password first (the key for
    // the other devices is wrapped under it); without it the first bundle
    // waits for the next unlock. True when the safe's content changed.
    bool SettingsChanged();

    // The folder changed (the watch's message). True when the safe's content changed.
    bool OnFolderChanged();
    // A merge waits for the folder list to come to the front (the caller
    // then hands on a folder change).
    bool MergeWaiting() const { return run && mergeWaiting; }
    void MergeLater() { mergeWaiting = true; }
    // The timer: our bundle 30 s after the last change.
    void OnTimer();
    // The master password changed, and with it the sync key: our bundle is
    // written at once with the new key wrapped under the new password.
    void PasswordChanged(const char16_t* password);
    // "Sync now": merge, then write, and tell the user either way. True as above.
    bool SyncNow();
    // A sync that found the safe refusing its writes closed the safe: the
    // caller locks (and reads the folders again).
    bool SafeClosed() const { return safeClosed; }
    // A run is under way (it may be asking the user): the safe must stay
    // open and the run in place until it returns. A lock or going away
    // meanwhile ends the question (as if cancelled) and waits for the run.
    bool Busy() const { return busy; }
    void CancelQuestion();

    // The other devices as last seen, newest first.
    std::vector<SeenDevice> Seen() const;
    // The warning for a device folder inside a synced folder, or empty.
    std::u16string SyncedFolderWarning() const;
    // Shows that warning once per run of the program, if there is one.
    void WarnOnceAboutSyncedFolder();

    bool OtherPassword(const std::u16string& device, uint64_t changedAt,
                       secure::SecretText& password) override;
    bool UseItHereToo(const std::u16string& device, uint64_t changedAt) override;

private:
    enum class Trigger { kUnlock, kFolder, kNow };
    // Makes the run and the watch when sync is on and the card is there.
    bool Start();
    void Stop();
    bool Merge(Trigger trigger, const char16_t* password);
    void Write(bool tellUser, const char16_t* password);
    // The safe's password, checked; false when the user cancelled.
    bool AskOwnPassword(secure::SecretText& password);
    bool FolderListInFront() const;
    // What the merge did, or why it failed; nothing for a quiet automatic run.
    void Tell(safesync::SyncStatus status, const safesync::SyncReport& report, Trigger trigger);
    void Remember(const std::vector<safesync::LastSeen>& seen);

    HWND owner;
    SyncSettings settings;
    std::unique_ptr<safesync::DiskBundleFolder> folder;
    std::unique_ptr<safesync::SyncRun> run;
    int watch = 0;
    bool unlocked = false;
    bool mergeWaiting = false;
    bool askedThisUnlock = false;
    bool warned = false;
    bool safeClosed = false;
    bool busy = false;
    bool interrupted = false;                        // a question of this run was ended by a lock
    SyncPasswordDialog* passwordQuestion = nullptr;  // while shown during a run
    MessageDialog* useQuestion = nullptr;            // likewise
    secure::SecretText unlockPassword;
    uint64_t seenChanges = 0;     // the safe's change count at the last tick
    uint64_t writtenChanges = 0;  // ... when our bundle was last written (or found current)
    int64_t lastChangeMs = 0;
    std::vector<safesync::LastSeen> lastSeen;
};
