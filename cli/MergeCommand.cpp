// zafora-cli merge OTHER_DEVICE_DIR [--dry-run]: brings the safe of another
// device folder (a copy of this safe, edited apart) into this one by the
// merge's rules (arkstore/MERGE.md). The other safe is opened read-only and
// never written.
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/ImageSteps.h"
#include "cli/SafeSession.h"
#include "cli/TerminalText.h"
#include "model/merge/ApplyImage.h"
#include "model/merge/Merge.h"
#include "model/merge/WriteMerged.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/PrivateFolder.h"

namespace cli {

namespace {

// Device paths resolve inside the current device folder: the other device's
// while its safe is opened and unlocked, this one's again after.
class OtherDevice {
public:
    // Switches the process-wide device folder to the other safe's on construction and restores
    // this one's in the destructor, so the folder comes back even when a CliError leaves the
    // scope.
    OtherDevice(const SafeLocation& other, const SafeLocation& ours) : ours_(ours.deviceFolder) {
        platform::SetDeviceFolder(other.deviceFolder);
    }
    ~OtherDevice() { platform::SetDeviceFolder(ours_); }
    OtherDevice(const OtherDevice&) = delete;
    OtherDevice& operator=(const OtherDevice&) = delete;

private:
    std::string ours_;
};

// Refuses an operand that is not a directory, cannot be resolved, is this device folder, or fails
// CheckDeviceFolder. The result pairs the resolved folder with this safe's safePath.
SafeLocation LocateOther(const std::string& folder, const SafeLocation& ours) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw CliError(kExitUsage, "merge: " + folder + " is not a device folder");
    char* resolved = realpath(folder.c_str(), nullptr);
    if (!resolved)
        throw CliError(kExitUsage, "merge: " + folder + " cannot be read");
    SafeLocation other{resolved, ours.safePath};
    std::free(resolved);
    char* own = realpath(ours.deviceFolder.c_str(), nullptr);
    // Both paths are compared after realpath, so a relative or linked path to this folder is
    // caught; when this folder itself cannot be resolved, the two count as different.
    const bool same = own && other.deviceFolder == own;
    std::free(own);
    if (same)
        throw CliError(kExitUsage, "merge: " + folder + " is this device folder");
    std::string error;
    if (!platform::CheckDeviceFolder(other.deviceFolder, &error))
        throw CliError(kExitDamaged, error);
    return other;
}

}  // namespace

int MergeCommand(const CommandLine& line, const CliEnvironment& env) {
    const SafeLocation ours = LocateSafe();
    const SafeLocation theirs = LocateOther(line.operands.at(0), ours);
    RefuseWhenInUse(theirs);

    SafeSession us(ours, env.engineFactory);
    // A dry run opens this safe for reading only, since nothing is written then.
    us.Open(line.dryRun ? SafeSession::Mode::kRead : SafeSession::Mode::kWrite);
    // Both safes must be past format 2; this one is checked before the other is opened.
    if (us.Database().Format() == 2)
        throw CliError(kExitDamaged,
                       "this safe is of an earlier format; open it once in zafora, which "
                       "upgrades it, before merging");
    SafeSession them(theirs, env.engineFactory);
    {
        // The other safe is opened while its own device folder is current, and the folder goes
        // back to ours at the closing brace.
        OtherDevice device(theirs, ours);
        them.Open(SafeSession::Mode::kRead);
    }
    if (them.Database().Format() == 2)
        throw CliError(kExitDamaged, "the safe in " + theirs.deviceFolder +
                                         " is of an earlier format; open it once in zafora on "
                                         "that device (nothing was merged)");

    // One password opens both copies unless the other's was changed: its
    // own password is then the next line.
    // Kept until the write: a merge too large for one batch writes a new
    // safe under it.
    secure::SecretText password;
    {
        // The first password line is tried on both safes.
        if (!env.readPassword || !env.readPassword("Password: ", password))
            throw CliError(kExitUsage,
                           "no password given (type it, or give it as the first line of "
                           "standard input)");
        us.Unlock(password);
        OtherDevice device(theirs, ours);
        // A failure other than a wrong password means the other safe cannot be read, so no second
        // password is asked for then.
        if (!them.Database().CheckPassword(password.c_str())) {
            if (them.Database().LastFailure() != SafeFailure::kWrongPassword)
                throw CliError(kExitDamaged,
                               "the safe in " + theirs.deviceFolder + " is unreadable");
            secure::SecretText other;
            // env.readPassword was already found present above, so it is called directly here.
            if (!env.readPassword("Password of the other safe: ", other))
                throw CliError(kExitWrongPassword,
                               "the password does not open the other safe, and no password "
                               "for it was given (the second line of standard input)");
            if (!them.Database().CheckPassword(other.c_str()))
                throw CliError(them.Database().LastFailure() == SafeFailure::kWrongPassword
                                   ? kExitWrongPassword
                                   : kExitDamaged,
                               "wrong password for the other safe");
        }
    }
    // A damaged, read-only safe is still accepted for a dry run, which writes nothing.
    if (!line.dryRun && us.Database().IsReadOnly())
        throw CliError(kExitDamaged,
                       "the safe is damaged and read-only; open it in zafora to repair it first\n" +
                           DescribeDamage(us.Database().Damage()));

    // Both safes are loaded into images while unlocked, the other one with its device folder
    // current. It is then closed, since nothing more is read from it.
    merge::SafeImage mine, other;
    LoadImageOrRefuse(us.Database(), mine, "this safe", "nothing was merged");
    {
        OtherDevice device(theirs, ours);
        LoadImageOrRefuse(them.Database(), other, "the safe in " + theirs.deviceFolder,
                          "nothing was merged");
    }
    them.Close();
    // Copies of one safe share a lineage; differing lineages mean two unrelated safes, which are
    // not merged.
    if (mine.meta.lineage != other.meta.lineage)
        throw CliError(kExitDamaged, "the safe in " + theirs.deviceFolder +
                                         " is another safe, not a copy of this one; nothing was "
                                         "merged (export it and import the file to add its "
                                         "cards)");

    const merge::MergeResult result = merge::Merge(mine, other);
    // The merged image is compared with this safe's own image, so when the other safe adds nothing
    // the command ends here without writing, with or without --dry-run.
    if (!merge::ChangesAnything(mine, result.image)) {
        *env.out << "nothing to merge: this safe holds everything of the other\n";
        return kExitDone;
    }
    // The kept password is passed in because a merge too large for one batch writes a new safe
    // under it; a dry run skips the write but still prints the report.
    if (!line.dryRun && !WriteMerged(us, mine, result.image, password.c_str()))
        throw CliError(kExitDamaged, "the safe could not be written; nothing was changed");
    PrintMerged(*env.out, result.report, line.dryRun);
    return kExitDone;
}

}  // namespace cli
