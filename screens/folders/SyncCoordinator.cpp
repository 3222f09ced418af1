/*
 * Drives a SyncRun between the open safe and a bundle folder on the storage card for one unlocked
 * period. Begin starts the run and merges the other devices' bundles. The folder watch and a timer
 * then trigger later merges and writes, and End writes this device's bundle and stops. Merges
 * happen only while the main window is enabled; otherwise mergeWaiting records that one is owed.
 * Merge hands this object to the run, whose questions arrive through OtherPassword and
 * UseItHereToo; CancelQuestion closes them when a lock comes while busy. Results are told in
 * localized message boxes, and the devices' last-seen times build up for Seen.
 */
#include "screens/folders/SyncCoordinator.h"

#include <algorithm>
#include <filesystem>

#include "localization/Localizer.h"
#include "model/SafeDatabase.h"
#include "model/sync/BundleFolder.h"
#include "platform/system/Clock.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/PrivateFolder.h"
#include "platform/window/Dialog.h"
#include "platform/window/FolderWatch.h"
#include "platform/window/WindowApi.h"
#include "screens/access/MessageDialog.h"
#include "screens/access/SyncPasswordDialog.h"
#include "screens/shared/SharedObjects.h"
#include "shell/AppMessages.h"

using merge::MergeReport;
using safesync::SyncReport;
using safesync::SyncStatus;

namespace {

// Only the first occurrence of mark is replaced; text without the mark comes back unchanged.
std::u16string Replaced(std::u16string text, std::u16string_view mark, std::u16string_view value) {
    const size_t at = text.find(mark);
    if (at != std::u16string::npos)
        text.replace(at, mark.size(), value);
    return text;
}

// The digits are ASCII, so widening each char gives the right UTF-16 text.
std::u16string Number(size_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// "The password was changed on '<device>' on <date>" and what follows it.
std::u16string PasswordChangeText(const char* key, const std::u16string& device,
                                  uint64_t changedAt) {
    // %1 becomes the device name and %2 the change date formatted by SeenDate.
    return Replaced(Replaced(AppLocalizer().Text(key), u"%1", device), u"%2",
                    SeenDate(static_cast<int64_t>(changedAt)));
}

// kReadOnly and kDamagedSafe share a message, as do kNoReplica and kNoKeyWrap. kDone, and any
// value the switch does not list, falls through to the generic error.
const char* FailureKey(SyncStatus status) {
    switch (status) {
        case SyncStatus::kNotFormat3:
            return "IDS_SYNC_ERR_FORMAT";
        case SyncStatus::kReadOnly:
        case SyncStatus::kDamagedSafe:
            return "IDS_SYNC_ERR_DAMAGED";
        case SyncStatus::kFolderFailed:
            return "IDS_SYNC_ERR_FOLDER";
        case SyncStatus::kSafeFailed:
            return "IDS_SYNC_ERR_SAFE";
        case SyncStatus::kNoReplica:
        case SyncStatus::kNoKeyWrap:
            return "IDS_SYNC_ERR_UNLOCK";
        case SyncStatus::kLargeMerge:
            return "IDS_SYNC_ERR_LARGE";
        case SyncStatus::kDone:
            break;
    }
    return "IDS_MSG_ERROR";
}

// The merge's report as lines of counts ("Changed: 2"), each kind once.
std::u16string ReportText(const MergeReport& report) {
    static const struct {
        MergeReport::What what;
        const char* key;
    } kinds[] = {
        {MergeReport::What::kCreated, "IDS_SYNC_ADDED"},
        {MergeReport::What::kChanged, "IDS_SYNC_CHANGED"},
        {MergeReport::What::kMoved, "IDS_SYNC_MOVED"},
        {MergeReport::What::kDeleted, "IDS_SYNC_DELETED"},
        {MergeReport::What::kRestored, "IDS_SYNC_RESTORED"},
        {MergeReport::What::kKept, "IDS_SYNC_KEPT"},
        {MergeReport::What::kJoined, "IDS_SYNC_JOINED"},
        {MergeReport::What::kMarked, "IDS_SYNC_MARKED"},
    };
    // Zero counts are left out. For example, 2 changed and 1 deleted give the header plus two
    // lines, changed before deleted as in the table.
    std::u16string text = AppLocalizer().Text("IDS_SYNC_MERGED");
    for (const auto& kind : kinds)
        if (const size_t n = report.Count(kind.what))
            text += u"\n" + AppLocalizer().TextWith(kind.key, Number(n));
    return text;
}

}  // namespace

SyncCoordinator::SyncCoordinator(HWND mainWindow) : owner(mainWindow) {}

SyncCoordinator::~SyncCoordinator() {
    Stop();
}

void SyncCoordinator::KeepUnlockPassword(const char16_t* password) {
    // A null password is kept as an empty string, which Begin treats as no password.
    unlockPassword.assign(password ? password : u"");
}

bool SyncCoordinator::FolderListInFront() const {
    // Every screen runs modally over the main window, which is disabled
    // while one is open.
    return IsWindowEnabled(owner);
}

bool SyncCoordinator::Start() {
    settings = ReadSyncSettings();
    // If the run is already there, this returns true without starting again; with sync off or no
    // open safe it returns false.
    if (!settings.enabled || !Shared().safe || run)
        return run != nullptr;
    const std::string card = platform::StorageCardFolder();
    std::error_code ec;
    // Without a storage card folder nothing is created, and this unlock has no sync.
    if (card.empty() || !std::filesystem::is_directory(card, ec))
        return false;
    const std::string host = platform::DeviceToHostPath(kSyncFolderDevicePath);
    std::string error;
    if (!platform::MakePrivateFolders(host, &error))
        return false;
    folder = std::make_unique<safesync::DiskBundleFolder>(host);
    run = std::make_unique<safesync::SyncRun>(*Shared().safe, *folder);
    run->SetDeviceName(DeviceNameInForce(settings));
    watch = platform::FolderWatch::Start(owner, MSG_SYNC_FOLDER_CHANGED, host, &error);
    SetTimer(owner, kSyncTimer, kTickMs, nullptr);
    // Both counters start at the current change count, so the timer writes nothing until the safe
    // changes.
    seenChanges = writtenChanges = Shared().safe->Changes();
    lastChangeMs = platform::Clock::NowMs();
    return true;
}

void SyncCoordinator::Stop() {
    if (watch)
        platform::FolderWatch::Stop(watch);
    // The handle is zeroed in every case, so a second Stop leaves the watch alone.
    watch = 0;
    if (owner && IsWindow(owner))
        KillTimer(owner, kSyncTimer);
    run.reset();
    folder.reset();
    mergeWaiting = false;
}

bool SyncCoordinator::Begin() {
    // The per-unlock flags are reset first: the new unlock may ask again, and the safe counts as
    // open.
    unlocked = true;
    safeClosed = false;
    askedThisUnlock = false;
    bool changed = false;
    if (Start()) {
        // While a screen is open, the merge is deferred through mergeWaiting and no bundle is
        // written yet.
        if (FolderListInFront()) {
            const char16_t* password = unlockPassword.empty() ? nullptr : unlockPassword.c_str();
            changed = Merge(Trigger::kUnlock, password);
            // The password wraps the key for our bundles until the lock.
            if (run && !safeClosed)
                Write(false, password);
        } else
            mergeWaiting = true;
    }
    // The kept password is wiped on every path, whether or not it was used.
    secure::WipeString(unlockPassword);
    unlockPassword.clear();
    return changed;
}

void SyncCoordinator::End() {
    // During a merge or write, only the open question is cancelled; the run keeps going and
    // nothing else in End runs.
    if (busy) {
        CancelQuestion();
        return;
    }
    if (run && !safeClosed)
        Write(false, nullptr);
    Stop();
    unlocked = false;
    secure::WipeString(unlockPassword);
    unlockPassword.clear();
}

bool SyncCoordinator::SettingsChanged() {
    const bool wasOn = run != nullptr;
    settings = ReadSyncSettings();
    if (!settings.enabled) {
        // Turning sync off writes one last bundle before stopping.
        if (wasOn)
            Write(false, nullptr);  // what this device has so far stays with the others
        Stop();
        return false;
    }
    // The run is already going, so only the device name may need updating.
    if (wasOn) {
        run->SetDeviceName(DeviceNameInForce(settings));
        return false;
    }
    if (!unlocked || !Start())
        return false;
    secure::SecretText password;
    // Starting in the middle of an unlock needs the password again, because Begin's copy was
    // already wiped.
    const bool given = AskOwnPassword(password);
    if (!run)
        return false;  // locked meanwhile: the unlock merged
    const bool changed = Merge(Trigger::kUnlock, given ? password.c_str() : nullptr);
    if (run && !safeClosed)
        Write(false, given ? password.c_str() : nullptr);
    return changed;
}

bool SyncCoordinator::AskOwnPassword(secure::SecretText& password) {
    // Loops until Done with the right password or until Cancel; each wrong password shows an error
    // and asks again.
    for (;;) {
        SyncPasswordDialog dialog(AppLocalizer().Text("IDS_SYNC_CONFIRM_PASSWORD"));
        if (dialog.DoModal(owner, kScreenTemplate) != IDOK)
            return false;
        // The run may have been stopped while the dialog was open.
        if (!run)
            return false;
        if (Shared().safe->CheckPassword(dialog.Password().c_str())) {
            password = dialog.Password();
            return true;
        }
        ShowMessage(owner, "IDS_INCORRECT_PASSWORD", "IDS_MSG_ERROR", kMessageError);
    }
}

bool SyncCoordinator::OnFolderChanged() {
    if (watch && !platform::FolderWatch::IsRunning(watch)) {
        // The folder went (the card was taken out): sync resumes at the next unlock.
        watch = 0;
    }
    if (!run)
        return false;
    // A change seen while a screen is open is only marked as owed and merged later.
    if (!FolderListInFront()) {
        mergeWaiting = true;
        return false;
    }
    return Merge(Trigger::kFolder, nullptr);
}

void SyncCoordinator::OnTimer() {
    if (!run || !Shared().safe)
        return;
    const uint64_t changes = Shared().safe->Changes();
    const int64_t now = platform::Clock::NowMs();
    // Each new change count restarts the quiet period. For example, with a quiet time of 5 s,
    // changes at 0 s and 3 s lead to one write at the first tick from 8 s on.
    if (changes != seenChanges) {
        seenChanges = changes;
        lastChangeMs = now;
    }
    if (changes != writtenChanges && now - lastChangeMs >= kQuietMs) {
        Write(false, nullptr);
        // Once per change: a folder that refuses the bundle (the card taken
        // out) is tried again at the next change, "Sync now" or the lock.
        writtenChanges = changes;
    }
}

void SyncCoordinator::PasswordChanged(const char16_t* password) {
    // The new password wraps the bundle key at once; while sync is off, nothing happens.
    if (run && password)
        Write(false, password);
}

bool SyncCoordinator::SyncNow() {
    askedThisUnlock = false;  // the user asked: a password may be asked again
    // A failed start says why: no card when sync is on, or sync off otherwise. Start has just
    // reread the settings either way.
    if (!run && !Start()) {
        ShowMessage(owner, settings.enabled ? "IDS_SYNC_NO_CARD" : "IDS_SYNC_IS_OFF", "IDS_SYNC",
                    kMessageInfo);
        return false;
    }
    const bool changed = Merge(Trigger::kNow, nullptr);
    if (run && !safeClosed)
        Write(true, nullptr);
    return changed;
}

bool SyncCoordinator::Merge(Trigger trigger, const char16_t* password) {
    mergeWaiting = false;
    interrupted = false;
    SafeDatabase* safe = Shared().safe;
    // Comparing the change count before and after tells whether the merge altered the safe.
    const uint64_t before = safe->Changes();
    SyncReport report;
    // While busy is set, End only cancels questions instead of stopping the run.
    busy = true;
    const SyncStatus status = run->Merge(password, this, report);
    busy = false;
    Remember(report.lastSeen);
    if (status == SyncStatus::kSafeFailed) {
        // The engine forgot the unfinished batch and the safe is closed.
        safeClosed = true;
        Stop();
    }
    Tell(status, report, trigger);
    // A closed safe also counts as a change, so the caller reloads or locks.
    return safeClosed || safe->Changes() != before;
}

void SyncCoordinator::Write(bool tellUser, const char16_t* password) {
    SyncReport report;
    busy = true;
    const SyncStatus status = run->Write(password, report);
    busy = false;
    // A successful write marks the current change count as written, so OnTimer does not write the
    // same state again.
    if (status == SyncStatus::kDone)
        writtenChanges = Shared().safe->Changes();
    if (tellUser && status != SyncStatus::kDone)
        ShowMessageText(owner,
                        AppLocalizer()
                            .TextWith("IDS_SYNC_FAILED", AppLocalizer().Text(FailureKey(status)))
                            .c_str(),
                        AppLocalizer().Text("IDS_SYNC").c_str(), kMessageError);
}

void SyncCoordinator::Tell(SyncStatus status, const SyncReport& report, Trigger trigger) {
    // The lock came during a question: the next unlock tells (and asks) again.
    if (interrupted && status == SyncStatus::kDone && report.merge.Empty())
        return;
    const std::u16string caption = AppLocalizer().Text("IDS_SYNC");
    if (status != SyncStatus::kDone) {
        // An automatic run fails quietly unless the safe itself is affected;
        // the Sync screen and "Sync now" say more.
        if (trigger == Trigger::kNow || status == SyncStatus::kSafeFailed)
            ShowMessageText(
                owner,
                AppLocalizer()
                    .TextWith("IDS_SYNC_FAILED", AppLocalizer().Text(FailureKey(status)))
                    .c_str(),
                caption.c_str(), kMessageError);
        return;
    }
    if (report.passwordChanged)
        ShowMessage(owner, "IDS_PASSWORD_CHANGED", "IDS_MESSAGE_INFO", kMessageInfo);
    std::u16string text;
    if (!report.merge.Empty())
        text = ReportText(report.merge);
    // Another safe's bundles may share the folder for good: told on request only.
    const size_t skipped =
        report.damaged + report.locked + (trigger == Trigger::kNow ? report.otherLineage : 0);
    if (skipped && trigger != Trigger::kFolder)
        text += (text.empty() ? u"" : u"\n\n") +
                AppLocalizer().TextWith("IDS_SYNC_SKIPPED", Number(skipped));
    // Only Sync now reports that nothing was new.
    if (text.empty() && trigger == Trigger::kNow)
        text = AppLocalizer().Text("IDS_SYNC_NOTHING_NEW");
    if (!text.empty())
        ShowMessageText(owner, text.c_str(), caption.c_str(), kMessageInfo);
}

void SyncCoordinator::Remember(const std::vector<safesync::LastSeen>& seen) {
    for (const safesync::LastSeen& device : seen) {
        auto same = std::find_if(
            lastSeen.begin(), lastSeen.end(),
            [&](const safesync::LastSeen& known) { return known.replica == device.replica; });
        // One entry is kept per replica, replaced only by a report with an equal or higher number.
        if (same == lastSeen.end())
            lastSeen.push_back(device);
        else if (device.number >= same->number)
            *same = device;
    }
}

std::vector<SeenDevice> SyncCoordinator::Seen() const {
    std::vector<SeenDevice> devices;
    for (const safesync::LastSeen& device : lastSeen)
        devices.push_back({device.device, static_cast<int64_t>(device.writtenAt)});
    // Newest write first.
    std::sort(devices.begin(), devices.end(), [](const SeenDevice& a, const SeenDevice& b) {
        return a.writtenAtMs > b.writtenAtMs;
    });
    return devices;
}

std::u16string SyncCoordinator::SyncedFolderWarning() const {
    const std::string holder =
        platform::SyncedFolderHoldingDevice(platform::DeviceToHostPath(kSyncFolderDevicePath));
    if (holder.empty())
        return {};
    return AppLocalizer().TextWith("IDS_SYNC_DEVICE_IN_SYNCED", platform::FromUtf8(holder));
}

void SyncCoordinator::WarnOnceAboutSyncedFolder() {
    // Runs once per object, even when the first check found nothing.
    if (warned)
        return;
    warned = true;
    const std::u16string warning = SyncedFolderWarning();
    if (!warning.empty())
        ShowMessageText(owner, warning.c_str(), AppLocalizer().Text("IDS_SYNC").c_str(),
                        kMessageWarning);
}

bool SyncCoordinator::OtherPassword(const std::u16string& device, uint64_t changedAt,
                                    secure::SecretText& password) {
    // Asked once: a cancelled question is not asked again until the next
    // unlock or "Sync now".
    if (askedThisUnlock)
        return false;
    askedThisUnlock = true;
    SyncPasswordDialog dialog(PasswordChangeText("IDS_SYNC_OTHER_PASSWORD", device, changedAt));
    // The pointer is set only while the dialog runs, so that CancelQuestion can end it when a lock
    // arrives.
    passwordQuestion = &dialog;
    const INT_PTR answer = dialog.DoModal(owner, kScreenTemplate);
    passwordQuestion = nullptr;
    if (answer != IDOK)
        return false;
    password = dialog.Password();
    return true;
}

bool SyncCoordinator::UseItHereToo(const std::u16string& device, uint64_t changedAt) {
    MessageDialog question(PasswordChangeText("IDS_SYNC_USE_HERE", device, changedAt),
                           AppLocalizer().Text("IDS_SYNC"), kMessageQuestion | kMessageDoneCancel);
    // The same applies here: CancelQuestion ends this question through useQuestion.
    useQuestion = &question;
    const INT_PTR answer = question.Run(owner);
    useQuestion = nullptr;
    return answer == IDOK;
}

void SyncCoordinator::CancelQuestion() {
    // interrupted makes Tell skip this run's report when it succeeded with an empty merge.
    interrupted = true;
    if (passwordQuestion && passwordQuestion->Window())
        EndDialog(passwordQuestion->Window(), IDCANCEL);
    if (useQuestion && useQuestion->Window())
        EndDialog(useQuestion->Window(), IDCANCEL);
}
