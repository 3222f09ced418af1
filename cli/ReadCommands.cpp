// The commands that only read the safe: list, show, search, export, check,
// clip. They open it read-only, so nothing is written and nothing upgraded.
#include <cstdlib>
#include <map>

#include "arkstore/Arkstore.h"
#include "cli/CardJson.h"
#include "cli/CardLookup.h"
#include "cli/CardValues.h"
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/DesktopClipboard.h"
#include "cli/Exporters.h"
#include "cli/ImageSteps.h"
#include "cli/OutputFile.h"
#include "cli/TerminalText.h"
#include "cli/Text.h"
#include "cli/Unlock.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/NoCaseCompare.h"
#include "model/SafeFiles.h"
#include "model/SecretFields.h"
#include "model/TemplateList.h"
#include "platform/system/DevicePaths.h"
#include "secure/Wipe.h"

namespace cli {

// A damaged safe still shows what can be read; the command then ends with 2.
int EndCode(SafeSession& session, const CliEnvironment& env) {
    // A report without damage, such as a set-aside journal, prints as a warning and ends with
    // kExitDone; damage prints the report and gives kExitDamaged. The result is the exit code of
    // each reading command.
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

namespace {

// Every text from the safe reaches the terminal escaped.
std::string Utf8(std::u16string_view text) {
    return TerminalText(text);
}

// The title as listed; "(no title)" for a card without any value.
std::string CardLabel(const Card& card) {
    return card.Title().empty() ? "(no title)" : Utf8(card.Title());
}

// Folds each UTF-16 unit on its own with FoldCase, so search ignores case as far as FoldCase maps
// single units.
std::u16string Folded(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = FoldCase(c);
    return out;
}

// The folded copy may hold a note or a value, so it is wiped before returning.
bool Holds(const std::u16string& text, const std::u16string& foldedNeedle) {
    std::u16string folded = Folded(text);
    const bool found = folded.find(foldedNeedle) != std::u16string::npos;
    secure::WipeString(folded);
    return found;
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
        // total counts each title over the whole folder first, so a number is printed only for
        // titles that occur more than once: titles Mail, Bank, Mail print "Mail  #1", "Bank",
        // "Mail  #2".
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
    // A third operand picks among cards of one title; 0 stands for no number given and is passed
    // on to RequireCard.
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
        // Only the line breaks between the note's lines (LF or CR LF) stay line breaks.
        *env.out << "Note:\n";
        const std::u16string_view note = card.Note();
        size_t start = 0;
        // start <= size makes a note that ends in a line break print a last empty line; each piece
        // ends at the next LF or at the note's end. Example: "a\r\nb\n" prints "a", "b" and "".
        while (start <= note.size()) {
            size_t end = note.find(u'\n', start);
            if (end == std::u16string_view::npos)
                end = note.size();
            std::u16string_view text = note.substr(start, end - start);
            // A CR is dropped only before an LF; a CR that ends the note's last line stays and is
            // escaped with the rest.
            if (end < note.size() && !text.empty() && text.back() == u'\r')
                text.remove_suffix(1);
            std::string shown = Utf8(text);
            *env.out << "  " << shown << "\n";
            // Each shown line is wiped, as it holds the note's text.
            secure::WipeString(shown);
            start = end + 1;
        }
    }
    return EndCode(*session, env);
}

int SearchCommand(const CommandLine& line, const CliEnvironment& env) {
    auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
    // The needle is folded once; each card's texts are folded in Holds and compared with it.
    const std::u16string needle = Folded(Arg(line.operands[0], "search text"));
    FolderList& list = session->Folders();
    std::vector<std::pair<const Folder*, size_t>> matches;
    for (size_t f = 0; f < list.Count(); ++f) {
        const Folder* folder = list.At(f);
        for (size_t c = 0; c < folder->CardCount(); ++c) {
            const Card* card = folder->CardAt(c);
            // The note is tried first, and the field loop stops at the first hit. Field names are
            // matched for every field, but values only for fields that are not secret.
            bool found = Holds(card->Note(), needle);
            // A secret's value is never matched: a search must not tell it.
            for (size_t i = 0; i < card->FieldCount() && !found; ++i)
                found =
                    Holds(card->FieldAt(i)->Name(), needle) ||
                    (!IsSecretField(*card->FieldAt(i)) && Holds(card->FieldAt(i)->Value(), needle));
            // The folder and the card's index in it are kept, and the JSON or the text lines are
            // made from them after the scan.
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

// The safe's own files, which an export must never replace.
std::vector<std::string> SafeFiles() {
    // The safe's host path without extension plus each of kSafeExtensions, so the output is
    // compared with every file of the safe.
    std::vector<std::string> files;
    const std::string base = LocateSafe().HostPath();
    for (const char16_t* extension : kSafeExtensions)
        files.push_back(base + platform::ToUtf8(extension));
    return files;
}

int ExportCommand(const CommandLine& line, const CliEnvironment& env) {
    // Option checks come before anything is opened, so a wrong combination costs no password.
    if (line.format != "json" && line.format != "csv")
        throw CliError(kExitUsage, "export --format must be json or csv");
    if (line.withHistory && line.format != "json")
        throw CliError(kExitUsage, "--with-history goes only with export --format json");
    // An empty output or "-" means standard output, which is written without any file checks.
    const bool toFile = !line.output.empty() && line.output != "-";
    if (toFile)
        CheckOutputTarget(line.output, SafeFiles());  // before the password is asked
    auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
    // CsvExport carries the text for every format; only ExportCsv fills in guardedCells as well.
    CsvExport exported;
    if (line.withHistory)
        exported.text = ExportWithHistory(*session);
    else if (line.format == "json")
        exported.text = ExportJson(session->Folders(), session->Database().Meta());
    else
        exported = ExportCsv(session->Folders(), !line.noFormulaGuard);
    std::string& text = exported.text;
    if (toFile) {
        // On a failed write the exported text is wiped before the error goes on, as it holds the
        // secrets in clear.
        try {
            ReplaceFile(line.output, text, SafeFiles());
        } catch (...) {
            secure::WipeString(text);
            throw;
        }
    } else {
        // Written raw, not escaped: the output is the export itself, not terminal text.
        env.out->write(text.data(), static_cast<std::streamsize>(text.size()));
        env.out->flush();
    }
    secure::WipeString(text);
    if (exported.guardedCells > 0)
        *env.err << "zafora-cli: " << exported.guardedCells
                 << " cells begin with = + - @, a tab or a carriage return and were given a "
                    "leading ' so that a spreadsheet shows them as text instead of running "
                    "them as formulas (--no-formula-guard keeps them as they are)\n";
    *env.err
        << "zafora-cli: warning: " << (toFile ? line.output : std::string("the output"))
        << " holds the safe's secrets in clear text; keep it private and delete it when done\n";
    // The damage check is left to the end, so a damaged safe still exports what can be read and
    // then ends with kExitDamaged.
    return EndCode(*session, env);
}

int CheckCommand(const CommandLine& line, const CliEnvironment& env) {
    auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
    SafeDatabase& database = session->Database();
    TemplateList stored;
    // Both steps run before Damage is read below, so what they find is part of it; reading it
    // earlier would miss those problems.
    database.LoadCustomTemplates(stored);  // counts stored templates that do not load
    database.VerifyEverything();           // history too, which the unlock leaves to its reads
    const SafeDamage damage = database.Damage();
    size_t cards = 0;
    // Cards are summed over all folders for the closing line.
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
             << session->Folders().Count() << " folders, " << cards << " cards";
    if (database.DeletedObjects() > 0)
        *env.out << ", " << database.DeletedObjects() << " recently deleted";
    *env.out << ".\n";
    // Returns kExitDone itself rather than through EndCode, because damage was already handled
    // above.
    return kExitDone;
}

int ClipCommand(const CommandLine& line, const CliEnvironment& env) {
    // The range of seconds and the desktop clipboard are checked before the safe is opened or a
    // password is read.
    if (line.seconds < 1 || line.seconds > kMaxClipSeconds)
        throw CliError(kExitUsage, "--seconds is 1 to " + std::to_string(kMaxClipSeconds));
    RequireDesktopClipboard();
    std::string value;
    int code = kExitDone;
    {
        auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
        // A fourth operand numbers the card among cards of one title, as in show.
        const size_t wanted = line.operands.size() == 4 ? CardNumber(line.operands[3]) : 0;
        Folder& folder = RequireFolder(session->Folders(), line.operands[0]);
        const Card& card = RequireCard(folder, line.operands[1], wanted);
        // The third operand names the field; it is split into a name and an occurrence for
        // FieldIndex.
        const auto [name, occurrence] = SplitOccurrence(line.operands[2]);
        const Field& field = *card.FieldAt(FieldIndex(card, name, occurrence));
        if (field.Value().empty())
            throw CliError(kExitUsage,
                           "the field \"" + line.operands[2] + "\" is empty: nothing to copy");
        // As stored: the clipboard is no terminal.
        value = EncodeUtf8(field.Value());
        // The exit code is taken while the session is still open, since EndCode reads the
        // database's damage.
        code = EndCode(*session, env);
        // The safe is let go before the wait.
        session->Close();
    }
    *env.err << "zafora-cli: the value is on the desktop clipboard for " << line.seconds
             << " seconds (Ctrl-C clears it at once)\n";
    // Flushed so the message shows before the wait in CopyForAWhile.
    env.err->flush();
    ClipboardEnd end = ClipboardEnd::kCleared;
    try {
        // On any exception the copied value is wiped before the exception goes on.
        end = CopyForAWhile(value, line.seconds);
    } catch (...) {
        secure::WipeString(value);
        throw;
    }
    secure::WipeString(value);
    *env.err << (end == ClipboardEnd::kCleared
                     ? "zafora-cli: the clipboard was cleared\n"
                     : "zafora-cli: another program copied since; the clipboard keeps that\n");
    // The code from EndCode, so a damaged safe still gives kExitDamaged after a successful copy.
    return code;
}

}  // namespace cli
