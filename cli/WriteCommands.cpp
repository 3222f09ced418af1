// The commands that change the safe (import) or hold the writer's lock
// (backup).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "arkstore/Arkstore.h"
#include "cli/CardBuilder.h"
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/ImportApply.h"
#include "cli/ImportMerge.h"
#include "cli/Importers.h"
#include "cli/InterfaceTemplates.h"
#include "cli/OutputFile.h"
#include "cli/Text.h"
#include "cli/Unlock.h"
#include "model/FolderList.h"
#include "model/SafeFiles.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/PrivateFolder.h"
#include "secure/Wipe.h"

namespace cli {

namespace {

// The built-in list has this many templates; the mapping needs them all.
constexpr size_t kBuiltInTemplates = 34;

// Reads the file to its end, retrying reads cut by a signal; the buffer is wiped on both the
// failing and the finishing path since it held the file's text, and ImportCommand wipes the
// returned string.
std::string ReadWholeFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw CliError(kExitUsage, "cannot read " + path + ": " + std::strerror(errno));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            secure::Wipe(buffer, sizeof buffer);
            throw CliError(kExitUsage, "cannot read " + path + ": " + std::strerror(err));
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    secure::Wipe(buffer, sizeof buffer);
    return text;
}

// A failed read is the safe's (exit 2), a failed write the output's (exit
// 74); either way the part already written is removed.
void CopyFile(const std::string& from, const std::string& to) {
    // O_NOFOLLOW makes a link at either path fail; O_EXCL with O_CREAT refuses any existing
    // target, and the copy is created readable and writable by its owner only (0600).
    const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        throw CliError(kExitDamaged, "cannot read " + from + ": " + std::strerror(errno));
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int err = errno;
        close(in);
        throw CliError(kExitOutput, "cannot create " + to + ": " + std::strerror(err));
    }
    char buffer[65536];
    bool readFailed = false, writeFailed = false;
    int err = 0;
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero ends the copy; a negative count other than EINTR is the source's failure.
        if (n <= 0) {
            readFailed = n < 0;
            err = errno;
            break;
        }
        if (!WriteAll(out, std::string_view(buffer, static_cast<size_t>(n)))) {
            writeFailed = true;
            err = errno;
            break;
        }
    }
    secure::Wipe(buffer, sizeof buffer);
    // fsync runs only after a complete copy, and a failed fsync or a failed close of the target
    // counts as a write failure, since the data might not have reached the disk.
    if (!readFailed && !writeFailed && fsync(out) != 0) {
        writeFailed = true;
        err = errno;
    }
    close(in);
    if (close(out) != 0 && !readFailed && !writeFailed) {
        writeFailed = true;
        err = errno;
    }
    if (!readFailed && !writeFailed)
        return;
    // The partial target is removed before either error is thrown.
    unlink(to.c_str());
    if (readFailed)
        throw CliError(kExitDamaged, "cannot read " + from + ": " + std::strerror(err));
    throw CliError(kExitOutput, "cannot write " + to + ": " + std::strerror(err));
}

// An import the index cannot take whole is refused before the first record
// is added, with how many cards would fit.
void RefuseWithoutRoom(SafeDatabase& database, FolderList& folders, const ImportPlan& plan) {
    // Without an engine nothing is checked and the import goes on.
    MArkDatabase* engine = database.Engine();
    if (!engine)
        return;
    const int32_t free = engine->GetExtendedAccess()->CountFreeEntries();
    const PlanRecords needed = CountRecords(folders, plan);
    // A negative free count is taken as no room.
    const size_t room = free > 0 ? static_cast<size_t>(free) : 0;
    if (needed.newFolders + needed.cards <= room)
        return;
    // New folders take records too, so they come off the room first: room 100, 3 new folders and
    // 120 cards need 123, and 97 of the cards fit.
    const size_t fit = room > needed.newFolders ? room - needed.newFolders : 0;
    throw CliError(
        kExitBadInput,
        "the safe has room for " + std::to_string(room) + " more records; the import needs " +
            std::to_string(needed.newFolders + needed.cards) + " (" + std::to_string(needed.cards) +
            " cards and " + std::to_string(needed.newFolders) +
            " new folders): " + std::to_string(fit) +
            " of its cards fit. Nothing was imported; import a smaller part of the file");
}

}  // namespace

// Everything about the file is settled before the safe is opened, from the format to the parsed
// plan; only then is the password asked.
int ImportCommand(const CommandLine& line, const CliEnvironment& env) {
    const std::string& format = line.format;
    // The format is checked before any file is read.
    if (format != "json" && format != "keepassxc-csv" && format != "bitwarden-json")
        throw CliError(kExitUsage, "import --format must be json, keepassxc-csv or bitwarden-json");
    const SafeLocation location = LocateSafe();
    std::string text = ReadWholeFile(line.operands[0]);
    ImportSource source{text, line.operands[0], {}};
    ImportPlan plan;
    if (!line.folder.empty()) {
        std::u16string folder;
        // The folder name must be strict UTF-8; FolderName gets Imported as its fallback argument,
        // and its warnings go into plan.warnings for now.
        if (!DecodeUtf8(line.folder, folder))
            throw CliError(kExitUsage, "the folder name is not UTF-8 text");
        source.folder = FolderName(folder, u"Imported", plan.warnings);
    }
    // The whole file is read before the safe is opened: a refused file leaves it untouched.
    const std::unique_ptr<TemplateList> templates = LoadInterfaceTemplates();
    // Fewer than kBuiltInTemplates templates stops the import before any parsing.
    if (templates->Count() < kBuiltInTemplates)
        throw CliError(kExitDamaged,
                       "the card templates cannot be read from the program folder of " +
                           location.deviceFolder);
    const CardBuilder builder(*templates);
    try {
        // The zafora JSON reader gets only the builder's note field name, the other two the
        // builder; an exception from any reader or from RefuseUnstorable lands in the catch, which
        // wipes text and rethrows.
        ImportPlan read = format == "json" ? ReadZaforaJson(source, builder.NoteFieldName())
                          : format == "keepassxc-csv" ? ReadKeePassXcCsv(source, builder)
                                                      : ReadBitwardenJson(source, builder);
        RefuseUnstorable(read, source.file);
        // plan is replaced by read, so the folder-name warnings gathered above are put in front of
        // the reader's.
        read.warnings.insert(read.warnings.begin(), plan.warnings.begin(), plan.warnings.end());
        plan = std::move(read);
    } catch (...) {
        secure::WipeString(text);
        throw;
    }
    // The file's text is wiped once parsed, before the safe is opened.
    secure::WipeString(text);

    // Kept for a merge too large for one batch, which writes a new safe.
    secure::SecretText password;
    // The password is copied out because a merge may need it to write a new safe; OpenUnlocked
    // also reads the "-" values.
    auto session = OpenUnlocked(SafeSession::Mode::kWrite, env, line, &password);
    if (session->Database().IsReadOnly())
        throw CliError(kExitDamaged,
                       "the safe is damaged and read-only; open it in zafora to "
                       "repair it first\n" +
                           DescribeDamage(session->Database().Damage()));
    // A merging import goes through MergeImport and returns its code; the history note, room
    // check, warnings and summary below belong to adding only.
    if (ImportMerges(session->Database(), session->Folders(), plan))
        return MergeImport(*session, plan, env, password.c_str());
    if (plan.withHistory)
        *env.err << "zafora-cli: "
                 << (plan.oneFolder ? "with --folder" : "the file is an export of another safe:")
                 << " its cards are added as new ones, without their history, deleted cards "
                    "and deletions\n";
    // Checked before ApplyPlan, so a plan that does not fit adds no record.
    RefuseWithoutRoom(session->Database(), session->Folders(), plan);
    if (!ApplyPlan(session->Database(), session->Folders(), plan)) {
        session->Close();  // the batch was never committed: nothing is imported
        throw CliError(kExitDamaged, "the safe could not be written; nothing was imported");
    }
    // Warnings are printed only once the plan was applied.
    for (const std::string& warning : plan.warnings)
        *env.err << "zafora-cli: warning: " << warning << "\n";
    *env.out << "Imported " << plan.CardCount() << " cards into " << plan.folders.size()
             << " folders.\n";
    return kExitDone;
}

int BackupCommand(const CommandLine& line, const CliEnvironment& env) {
    // Trailing slashes are dropped but a lone / stays, so each target below is dir/Safe plus an
    // extension.
    std::string dir = line.operands[0];
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    const SafeLocation location = LocateSafe();
    // The writer's lock keeps the program and other writers out while the files are copied.
    SafeSession session(location, env.engineFactory);
    // Opened for writing only and never unlocked, so no password is asked.
    session.Open(SafeSession::Mode::kWrite);
    // The copies are as secret as the safe: DIR must be as private as the device folder.
    std::string error;
    // The folder is made private and checked as the user's own before anything is copied; either
    // failure is an output error.
    if (!platform::MakePrivateFolders(dir, &error) ||
        !platform::CheckOwnFolder(dir, "the backup folder", &error))
        throw CliError(kExitOutput, error);
    const std::string source = location.HostPath();
    std::vector<std::pair<std::string, std::string>> copies;
    // Only extensions whose file exists are copied; lstat treats a link at the target as taken,
    // and every target is checked before the first copy, so a refused folder receives no file.
    for (const char16_t* extension : kSafeExtensions) {
        const std::string ext = platform::ToUtf8(extension);
        struct stat info {};
        if (stat((source + ext).c_str(), &info) != 0)
            continue;
        const std::string target = dir + "/Safe" + ext;
        if (lstat(target.c_str(), &info) == 0)
            throw CliError(kExitUsage,
                           dir + " already holds " + "Safe" + ext + "; give an empty folder");
        copies.emplace_back(source + ext, target);
    }
    std::vector<std::string> made;
    try {
        for (const auto& [from, to] : copies) {
            CopyFile(from, to);
            made.push_back(to);
        }
    } catch (...) {
        // CopyFile already removes its own partial file; this removes the copies finished before
        // it.
        for (const std::string& file : made)
            unlink(file.c_str());
        throw;
    }
    // fsync on the folder makes the new entries durable; a folder that cannot be opened is passed
    // over without an error.
    if (const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        fsync(fd);
        close(fd);
    }
    // The writer's lock is released only after the copies and the folder were synced.
    session.Close();
    *env.out << "Copied the safe's files to " << dir << ":";
    // Prints each copy's file name without its folder.
    for (const auto& copy : copies)
        *env.out << " " << copy.second.substr(copy.second.rfind('/') + 1);
    *env.out << "\n";
    return kExitDone;
}

}  // namespace cli
