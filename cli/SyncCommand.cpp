// zafora-cli sync DIR: this device's side of a sync through a folder that a
// file-sync tool keeps in step (model/SYNC.md): every other device's bundle
// in DIR merged into the safe, then this device's bundle written there.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ostream>
#include <string>

#include "cli/CliError.h"
#include "cli/CliMain.h"
#include "cli/Commands.h"
#include "cli/MergeReportText.h"
#include "cli/SafeSession.h"
#include "cli/StampText.h"
#include "cli/TerminalText.h"
#include "model/sync/BundleFolder.h"
#include "model/sync/SyncRun.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/Registry.h"
#include "platform/system/RegistryStore.h"
#include "shell/SettingsStore.h"

namespace cli {

namespace {

using safesync::SyncStatus;

// The device's name in its settings (the program's Settings), else the
// host's name.
std::u16string DeviceName() {
    // Points the registry calls below at registry.dat in the device folder before any key is
    // opened, so the name comes from that file.
    platform::RegistryStore::Instance().SetFile(platform::DeviceFolder() + "/registry.dat");
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, 0, &key) == ERROR_SUCCESS) {
        char16_t value[256] = {};
        // The size leaves out the last char16_t of the zeroed buffer, so a value that fills the
        // rest still ends with a zero when it becomes the returned string.
        DWORD type = 0, size = sizeof value - sizeof(char16_t);
        const LONG result = RegQueryValueEx(key, safesync::kDeviceNameSetting, nullptr, &type,
                                            reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        // Only a non-empty string value counts; another type, an empty value or a failed read
        // falls through to the host name.
        if (result == ERROR_SUCCESS && type == REG_SZ && value[0] != 0)
            return value;
    }
    // gethostname gets one byte less than the buffer, so the last zero stays even when a long name
    // is cut; when that fails too, the name is empty.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        return platform::FromUtf8(host);
    return u"";
}

// The canonical absolute form of path, with links, . and .. resolved; empty when realpath fails,
// as for a path that does not exist. realpath allocates the result, which is freed once copied.
std::string Resolved(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    const std::string out = resolved ? resolved : "";
    std::free(resolved);
    return out;
}

// DIR: an existing folder, not the device folder itself.
std::string SyncFolder(const std::string& dir, const SafeLocation& ours) {
    // stat follows links, so a link to a folder passes; SyncCommand runs this before the safe is
    // opened, so a wrong DIR leaves the safe untouched.
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw CliError(kExitUsage, "sync: " + dir + " is not a folder");
    const std::string folder = Resolved(dir);
    const std::string device = Resolved(ours.deviceFolder);
    if (folder.empty())
        throw CliError(kExitUsage, "sync: " + dir + " cannot be read");
    // Both sides are canonical, so a link or a relative spelling of the device folder is refused
    // as well; an unresolvable device folder is empty and never equals folder, which is not empty
    // here.
    if (folder == device)
        throw CliError(kExitUsage,
                       "sync: " + dir +
                           " is the device folder; give the folder that the sync tool keeps in "
                           "step (the safe's own files are never synced)");
    return folder;
}

// Whether the device folder lies inside the sync folder: the sync tool
// would then copy the safe's live files one at a time.
bool Inside(const std::string& folder, const SafeLocation& ours) {
    const std::string device = Resolved(ours.deviceFolder);
    // The slash keeps a sibling with the same start out: with folder /home/u/Sync, a device folder
    // /home/u/Sync/zafora is inside and /home/u/SyncOld is not. An unresolvable device folder
    // counts as outside.
    return !device.empty() && device.rfind(folder + "/", 0) == 0;
}

// The other device's password from the terminal or line 2; nothing asks
// whether to take it as ours (passwd does that).
class CliAsker : public safesync::SyncAsker {
public:
    explicit CliAsker(const CliEnvironment& env) : env_(env) {}
    // Asked for a bundle sealed with another device's key; false when the environment has no
    // password reader or the reader gives none.
    bool OtherPassword(const std::u16string& device, uint64_t,
                       secure::SecretText& password) override {
        const std::string prompt = "Password of '" + TerminalText(device) + "': ";
        return env_.readPassword && env_.readPassword(prompt.c_str(), password);
    }
    // Records the device and time of the other password change for Print and always answers no, so
    // the safe keeps its own password.
    bool UseItHereToo(const std::u16string& device, uint64_t changedAt) override {
        changedOn = device;
        changedAt_ = changedAt;
        return false;
    }
    // Empty until UseItHereToo is called; Print tells of the change only when it holds a name.
    std::u16string changedOn;
    uint64_t changedAt_ = 0;

private:
    const CliEnvironment& env_;
};

// Formats a time in milliseconds as local date and minute through LocalTimeText; the milliseconds
// are shifted left by 16 bits into the Stamp's first field.
std::string Date(uint64_t millis) {
    return LocalTimeText(Stamp{millis << 16, 0}, "%Y-%m-%d %H:%M");
}

// Turns every status but kDone into a CliError: kFolderFailed is the output's error (kExitOutput),
// while the safe's failures and any status not named here get kExitDamaged.
void Refuse(SyncStatus status, const std::string& dir) {
    switch (status) {
        case SyncStatus::kDone:
            return;
        case SyncStatus::kFolderFailed:
            throw CliError(kExitOutput, "sync: " + dir +
                                            " cannot be read or written; nothing was changed "
                                            "in the safe by this step");
        case SyncStatus::kDamagedSafe:
            throw CliError(kExitDamaged,
                           "this safe has records that cannot be read; open it in zafora to "
                           "repair it first (nothing was synced)");
        case SyncStatus::kSafeFailed:
            throw CliError(kExitDamaged, "the safe could not be written; nothing was changed");
        default:
            throw CliError(kExitDamaged, "this safe cannot be synced (nothing was changed)");
    }
}

// Prints the merge's lines and counts, then only the skip reasons whose count is above zero,
// singular for a count of 1, then the notes on a renewed replica, an adopted key and a password
// change, when each device was last seen, and whether this device's bundle was written.
void Print(std::ostream& out, const safesync::SyncReport& report, const CliAsker& asker,
           const std::string& dir) {
    PrintMergeLines(out, report.merge);
    out << "merged " << report.merged << (report.merged == 1 ? " bundle: " : " bundles: ");
    PrintMergeCounts(out, report.merge);
    out << '\n';
    const std::pair<size_t, const char*> skipped[] = {
        {report.notNewer, "not newer than the last merged"},
        {report.damaged, "damaged or cut (perhaps still being copied)"},
        {report.otherLineage, "of another safe"},
        {report.locked,
         "sealed with a key this safe does not hold (that device's password opens them: "
         "line 2 of standard input)"},
    };
    for (const auto& [count, why] : skipped)
        if (count > 0)
            out << "skipped " << count << (count == 1 ? " bundle " : " bundles ") << why << '\n';
    if (report.replicaRenewed)
        out << "another device wrote under this device's name (a copied device folder or a "
               "restored backup): this device took a new one\n";
    if (report.keyAdopted)
        out << "took the newer sync key of another device\n";
    if (!asker.changedOn.empty())
        out << "The password was changed on '" << TerminalText(asker.changedOn) << "' on "
            << Date(asker.changedAt_)
            << "; this safe keeps its own (zafora-cli passwd changes it)\n";
    for (const safesync::LastSeen& seen : report.lastSeen)
        out << "last seen: '" << TerminalText(seen.device) << "' " << Date(seen.writtenAt)
            << " (bundle " << seen.number << ")\n";
    if (report.written)
        out << "wrote bundle " << report.bundleNumber << " into " << dir << '\n';
    else
        out << "nothing new to write into " << dir << '\n';
}

}  // namespace

int SyncCommand(const CommandLine& line, const CliEnvironment& env) {
    // DIR is checked before the safe is opened; a device folder inside it only draws a warning on
    // standard error and the sync goes on.
    const SafeLocation ours = LocateSafe();
    const std::string dir = SyncFolder(line.operands.at(0), ours);
    if (Inside(dir, ours))
        *env.err << "warning: the device folder " << ours.deviceFolder << " lies inside " << dir
                 << "; a sync tool must never copy the safe's own files (keep the device "
                    "folder elsewhere, or make the tool ignore it)\n";

    SafeSession session(ours, env.engineFactory);
    session.Open(SafeSession::Mode::kWrite);
    SafeDatabase& safe = session.Database();
    // Format 2 is refused after opening for writing but before the password is asked, leaving the
    // upgrade to the program.
    if (safe.Format() == 2)
        throw CliError(kExitDamaged,
                       "this safe is of an earlier format; open it once in zafora, which "
                       "upgrades it, before syncing");
    // The same copy as the program's: its replica identity and bundle number.
    safe.SetReplicaFileAtUnlock(true);
    secure::SecretText password;
    // Read only once the safe is open; no reader, or a reader that returns false, is a usage
    // error.
    if (!env.readPassword || !env.readPassword("Password: ", password))
        throw CliError(kExitUsage,
                       "no password given (type it, or give it as the first line of "
                       "standard input)");
    session.Unlock(password);
    // A damaged safe is refused after the unlock, with DescribeDamage's report added to the
    // message.
    if (safe.IsReadOnly())
        throw CliError(kExitDamaged,
                       "the safe is damaged and read-only; open it in zafora to repair it first\n" +
                           DescribeDamage(safe.Damage()));

    safesync::DiskBundleFolder folder(dir);
    safesync::SyncRun run(safe, folder);
    // DeviceName may be empty when neither the settings nor the host give a name.
    run.SetDeviceName(DeviceName());
    // The wrap cost is set only when the environment gives a nonzero pass count; otherwise it is
    // left unset.
    if (env.syncWrapPasses != 0)
        run.SetWrapCost(env.syncWrapPasses, env.syncWrapMemoryKiB);
    CliAsker asker(env);
    safesync::SyncReport report;
    // The password that unlocked the safe is handed on for the bundles; asker answers for other
    // devices' passwords and records a password change.
    const SyncStatus status = run.Sync(password.c_str(), &asker, report);
    // On kSafeFailed the session is closed before Refuse throws.
    if (status == SyncStatus::kSafeFailed)
        session.Close();
    // Refuse throws for every status but kDone, so the report is printed only after a completed
    // sync.
    Refuse(status, dir);
    Print(*env.out, report, asker, dir);
    return kExitDone;
}

}  // namespace cli
