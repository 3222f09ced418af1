/*
 * Finds the safe from the environment, opens it read-only or for writing, unlocks it, loads its
 * folders, and turns the engine's damage flags into an exit decision and readable lines.
 * LocateSafe must run first: it sets the device, its time zone and the device folder that
 * DeviceFolder and the paths below read. A SafeSession is then opened, unlocked and closed in that
 * order. Close scrubs the loaded folders and closes the database, and the destructor calls it too.
 * Each failure throws CliError with its exit code.
 */
#include "cli/SafeSession.h"

#include <sys/stat.h>

#include "arkstore/Arkstore.h"
#include "cli/CliError.h"
#include "model/Card.h"
#include "model/Folder.h"
#include "model/SafeFiles.h"
#include "platform/system/DeviceConfig.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/PrivateFolder.h"
#include "platform/system/ProgramLock.h"
#include "platform/system/TimeZone.h"
#include "platform/window/InstanceLink.h"

namespace cli {

namespace {

// Texts for open and unlock failures other than in-use and wrong password; any other failure value
// falls to the last text.
const char* FailureText(SafeFailure failure) {
    switch (failure) {
        case SafeFailure::kDamaged:
            return "the files cannot have been written by zafora (damaged)";
        case SafeFailure::kMissingFiles:
            return "the index is there but the data file is missing";
        case SafeFailure::kNoMemory:
            return "too little memory (the password's key stretch could not get its memory; "
                   "this says nothing of the password)";
        default:
            return "it cannot be opened (a read error or a file that cannot be opened)";
    }
}

}  // namespace

std::string SafeLocation::HostPath() const {
    return platform::DeviceToHostPath(safePath);
}

SafeLocation LocateSafe() {
    platform::DeviceConfig config;
    std::string error;
    if (!platform::DeviceConfig::FromEnvironment(&config, &error))
        throw CliError(kExitUsage, error);
    // The device's zone, for times the engine or a set-aside name shows.
    if (!platform::SetDeviceTimeZone(config.timeZone, &error))
        throw CliError(kExitUsage, "ZAFORA_TIMEZONE is " + error);
    platform::SetCurrentDevice(config);
    // Without a device folder in the configuration, the per-user default is used.
    platform::SetDeviceFolder(config.deviceDir.empty() ? platform::DefaultDeviceFolder()
                                                       : config.deviceDir);
    SafeLocation location;
    location.deviceFolder = platform::DeviceFolder();
    // Whoever can write to the device folder can swap the safe's files.
    struct stat info {};
    // Only an existing folder is checked; a missing one passes, so create can still make it.
    if (stat(location.deviceFolder.c_str(), &info) == 0 &&
        !platform::CheckDeviceFolder(location.deviceFolder, &error))
        throw CliError(kExitDamaged, error);
    // The safe's device path is the program folder's device path plus "\Safe", without extension.
    location.safePath = std::u16string(platform::ProgramFolderDevicePath()) + u"\\Safe";
    return location;
}

void RefuseWhenInUse(const SafeLocation& location) {
    // A running program is asked for through its instance link, and its program lock is checked as
    // well; either one refuses.
    if (platform::InstanceLink::IsRunning(location.deviceFolder) ||
        platform::ProgramLock::IsHeld(location.deviceFolder))
        throw CliError(kExitInUse,
                       "the safe is in use: a zafora program runs for the device folder " +
                           location.deviceFolder + " (locked or not); end it first");
}

SafeSession::SafeSession(const SafeLocation& location, SafeDatabase::EngineFactory factory)
    : location_(location),
      database_(std::make_unique<SafeDatabase>(std::move(factory))),
      folders_(std::make_unique<FolderList>()) {}

SafeSession::~SafeSession() {
    Close();
}

void SafeSession::Open(Mode mode) {
    RefuseWhenInUse(location_);
    // Interrupted switches are finished before Exists is asked, so the check sees the files as
    // they end up.
    FinishInterruptedSwitches(location_.safePath);
    if (!SafeDatabase::Exists(location_.safePath.c_str()))
        throw CliError(kExitDamaged, "no safe in the device folder " + location_.deviceFolder +
                                         " (start zafora once to make one)");
    const bool opened = mode == Mode::kRead ? database_->OpenReadOnly(location_.safePath.c_str())
                                            : database_->Open(location_.safePath.c_str());
    if (opened)
        return;
    // Only kInUse gets exit 3; every other failure is exit 2 with FailureText's reason.
    if (database_->LastFailure() == SafeFailure::kInUse)
        throw CliError(kExitInUse,
                       "the safe is in use: another program holds " + location_.HostPath());
    throw CliError(kExitDamaged, "the safe " + location_.HostPath() +
                                     " is unreadable: " + FailureText(database_->LastFailure()));
}

void SafeSession::Unlock(const secure::SecretText& password) {
    if (!database_->CheckPassword(password.c_str())) {
        // A wrong password is exit 1; any other failure of the check is exit 2 with its reason.
        if (database_->LastFailure() == SafeFailure::kWrongPassword)
            throw CliError(kExitWrongPassword, "wrong password");
        throw CliError(kExitDamaged, "the safe " + location_.HostPath() + " is unreadable: " +
                                         FailureText(database_->LastFailure()));
    }
    if (!database_->LoadFolders(*folders_))
        throw CliError(kExitDamaged, "the safe " + location_.HostPath() +
                                         " is unreadable: its list of records cannot be read");
    // Sorted after loading, so list, show and search see folders and cards in the same order, and
    // card numbers agree between them.
    folders_->Sort();
}

void SafeSession::Close() {
    if (folders_)
        folders_->Scrub();
    // A fresh empty list replaces the scrubbed one, so Folders() still returns a list after Close,
    // and the destructor's second Close only scrubs an empty one.
    folders_ = std::make_unique<FolderList>();
    if (database_)
        database_->Close();
}

bool IsDamaged(const SafeDamage& damage) {
    // Bits in kArkProblemsRepaired are masked off; any other problem bit, or one lost record,
    // counts as damage.
    return (damage.problems & ~kArkProblemsRepaired) != 0 || damage.LostRecords() > 0;
}

std::string DescribeDamage(const SafeDamage& damage) {
    // One line per set problem bit, then the lost records: LostRecords 2 of liveRecords 40 with
    // LostBytes 512 reads "2 of 40 records (512 bytes) cannot be read or shown". The closing
    // read-only line follows only when IsDamaged holds.
    std::string out;
    if (damage.problems & kArkProblemKeyFields)
        out += "the key fields of the index do not match their checksum\n";
    if (damage.problems & kArkProblemStructure)
        out += "the structure is damaged: some records cannot be read whole\n";
    if (damage.problems & kArkProblemIntegrity)
        out += "the integrity code does not match: the files were changed outside zafora\n";
    if (damage.problems & kArkProblemUnverified)
        out += "some records were changed outside zafora: their tags do not verify\n";
    if (damage.problems & kArkProblemJournalSetAside)
        out += "a damaged journal was found (it was not used)\n";
    if (damage.problems & kArkProblemKeyFieldsRepaired)
        out +=
            "repaired: the index's key fields were damaged and are taken from their second "
            "copy in the journal (nothing is lost; zafora writes them back at its next "
            "unlock)\n";
    if (damage.problems & kArkProblemIndexRebuilt)
        out +=
            "repaired: the index file was missing or unreadable and is rebuilt from its second "
            "copy in the journal (nothing is lost; zafora writes it back at its next unlock "
            "and keeps the unreadable one as a .bak file)\n";
    if (damage.LostRecords() > 0)
        out += std::to_string(damage.LostRecords()) + " of " + std::to_string(damage.liveRecords) +
               " records (" + std::to_string(damage.LostBytes()) +
               " bytes) cannot be read or shown\n";
    if (IsDamaged(damage))
        out += "zafora keeps the safe read-only until it is repaired (it offers the repair)\n";
    return out;
}

}  // namespace cli
