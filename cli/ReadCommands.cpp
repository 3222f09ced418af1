// The commands that only read the safe: list, show, search, export, check.
// They open it read-only, so nothing is written and nothing upgraded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "arkstore/Arkstore.h"
#include "cli/CardJson.h"
#include "cli/CardLookup.h"
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/Exporters.h"
#include "cli/Text.h"
#include "cli/Unlock.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/NoCaseCompare.h"
#include "model/SecretFields.h"
#include "model/TemplateList.h"
#include "secure/Wipe.h"

namespace cli {

namespace {

std::string Utf8(std::u16string_view text) {
    return EncodeUtf8(text);
}

// The title as listed; "(no title)" for a card without any value.
std::string CardLabel(const Card& card) {
    return card.Title().empty() ? "(no title)" : Utf8(card.Title());
}

// A damaged safe still shows what can be read; the command then ends with 2.
int EndCode(SafeSession& session, const CliEnvironment& env) {
    const SafeDamage damage = session.Database().Damage();
    const std::string report = DescribeDamage(damage);
    if (!IsDamaged(damage)) {
        if (!report.empty())
            *env.err << "zafora-cli: warning: " << report;
        return kExitDone;
    }
    *env.err << "zafora-cli: the safe is damaged; only what can be read was used:\n" << report;
    return kExitDamaged;
}

std::u16string Folded(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = FoldCase(c);
    return out;
}

bool Holds(const std::u16string& text, const std::u16string& foldedNeedle) {
    std::u16string folded = Folded(text);
    const bool found = folded.find(foldedNeedle) != std::u16string::npos;
    secure::WipeString(folded);
    return found;
}

void WriteAll(int fd, const std::string& data, const std::string& name) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw CliError(kExitOutput, "cannot write " + name + ": " + std::strerror(errno));
        done += static_cast<size_t>(n);
    }
}

// Never through a link, and private before the first byte is written. Only
// a regular file is made private and flushed: a device or a pipe (e.g.
// /dev/stdout) is left as it is.
void WriteExportFile(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw CliError(kExitUsage, "cannot create " + path + ": " + std::strerror(errno));
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && fchmod(fd, 0600) != 0) {
        const int err = errno;
        close(fd);
        throw CliError(kExitUsage, "cannot make " + path + " private: " + std::strerror(err));
    }
    try {
        WriteAll(fd, text, path);
    } catch (...) {
        close(fd);
        throw;
    }
    if ((regular && fsync(fd) != 0) || close(fd) != 0)
        throw CliError(kExitOutput, "cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace

int ListCommand(const CommandLine& line, const CliEnvironment& env) {
    auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
    FolderList& list = session->Folders();
    if (line.json) {
        *env.out << ListJson(list);
        return EndCode(*session, env);
    }
    for (size_t f = 0; f < list.Count(); ++f) {
        const Folder* folder = list.At(f);
        *env.out << Utf8(folder->Name()) << "\n";
        // Cards of one name are numbered in list order, as show takes them.
        std::map<std::u16string, size_t> total, seen;
        for (size_t c = 0; c < folder->CardCount(); ++c)
            ++total[folder->CardAt(c)->Title()];
        for (size_t c = 0; c < folder->CardCount(); ++c) {
            const Card* card = folder->CardAt(c);
            *env.out << "  " << CardLabel(*card);
            if (total[card->Title()] > 1)
                *env.out << "  #" << ++seen[card->Title()];
            *env.out << "\n";
        }
    }
    return EndCode(*session, env);
}

int ShowCommand(const CommandLine& line, const CliEnvironment& env) {
    auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
    const size_t wanted = line.operands.size() == 3 ? CardNumber(line.operands[2]) : 0;
    Folder* folder = &RequireFolder(session->Folders(), line.operands[0]);
    const Card& card = RequireCard(*folder, line.operands[1], wanted);
    if (line.json) {
        *env.out << CardJson(*folder, card, line.showSecrets);
        return EndCode(*session, env);
    }
    *env.out << "Folder: " << Utf8(folder->Name()) << "\n";
    for (size_t i = 0; i < card.FieldCount(); ++i) {
        const Field& field = *card.FieldAt(i);
        // Secret values only on request, so a shown card may be seen by others.
        const bool masked = IsSecretField(field) && !line.showSecrets;
        *env.out << Utf8(field.Name()) << ": " << (masked ? kMaskedValue : Utf8(field.Value()))
                 << "\n";
    }
    if (!card.Note().empty()) {
        *env.out << "Note:\n";
        std::string note = Utf8(card.Note());
        size_t start = 0;
        while (start <= note.size()) {
            size_t end = note.find('\n', start);
            if (end == std::string::npos)
                end = note.size();
            *env.out << "  " << note.substr(start, end - start) << "\n";
            start = end + 1;
        }
        secure::WipeString(note);
    }
    return EndCode(*session, env);
}

int SearchCommand(const CommandLine& line, const CliEnvironment& env) {
    auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
    const std::u16string needle = Folded(Arg(line.operands[0], "search text"));
    FolderList& list = session->Folders();
    std::vector<std::pair<const Folder*, size_t>> matches;
    for (size_t f = 0; f < list.Count(); ++f) {
        const Folder* folder = list.At(f);
        for (size_t c = 0; c < folder->CardCount(); ++c) {
            const Card* card = folder->CardAt(c);
            bool found = Holds(card->Note(), needle);
            // A secret's value is never matched: a search must not tell it.
            for (size_t i = 0; i < card->FieldCount() && !found; ++i)
                found =
                    Holds(card->FieldAt(i)->Name(), needle) ||
                    (!IsSecretField(*card->FieldAt(i)) && Holds(card->FieldAt(i)->Value(), needle));
            if (found)
                matches.emplace_back(folder, c);
        }
    }
    if (line.json) {
        *env.out << SearchJson(matches);
        return EndCode(*session, env);
    }
    for (const auto& [folder, c] : matches)
        *env.out << Utf8(folder->Name()) << "\t" << CardLabel(*folder->CardAt(c)) << "\n";
    return EndCode(*session, env);
}

int ExportCommand(const CommandLine& line, const CliEnvironment& env) {
    if (line.format != "json" && line.format != "csv")
        throw CliError(kExitUsage, "export --format must be json or csv");
    const bool toFile = !line.output.empty() && line.output != "-";
    auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
    std::string text =
        line.format == "json" ? ExportJson(session->Folders()) : ExportCsv(session->Folders());
    if (toFile) {
        try {
            WriteExportFile(line.output, text);
        } catch (...) {
            secure::WipeString(text);
            throw;
        }
    } else {
        env.out->write(text.data(), static_cast<std::streamsize>(text.size()));
        env.out->flush();
    }
    secure::WipeString(text);
    *env.err
        << "zafora-cli: warning: " << (toFile ? line.output : std::string("the output"))
        << " holds the safe's secrets in clear text; keep it private and delete it when done\n";
    return EndCode(*session, env);
}

int CheckCommand(const CommandLine& line, const CliEnvironment& env) {
    auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
    SafeDatabase& database = session->Database();
    TemplateList stored;
    database.LoadCustomTemplates(stored);  // counts stored templates that do not load
    const SafeDamage damage = database.Damage();
    size_t cards = 0;
    for (size_t f = 0; f < session->Folders().Count(); ++f)
        cards += session->Folders().At(f)->CardCount();
    const std::string report = DescribeDamage(damage);
    if (IsDamaged(damage)) {
        *env.err << "zafora-cli: the safe is damaged:\n" << report;
        return kExitDamaged;
    }
    if (!report.empty())
        *env.err << "zafora-cli: warning: " << report;
    *env.out << "The safe is sound: " << damage.liveRecords << " records, "
             << session->Folders().Count() << " folders, " << cards << " cards.\n";
    return kExitDone;
}

}  // namespace cli
