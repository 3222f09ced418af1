/*
 * Validates the texts that add and edit will write into a card before anything is stored.
 * CheckedText decodes the UTF-8, refuses a NUL and enforces a limit in UTF-16 units. FieldText and
 * NoteOf build on CheckedText, and NoteOf can also take its text from a file. SplitOccurrence and
 * FieldIndex turn NAME#K into a field index. FindTemplate searches three template lists in a fixed
 * order. Buffers that held note text are wiped with the secure helpers once they are no longer
 * needed.
 */
#include "cli/CardValues.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/CliError.h"
#include "cli/Text.h"
#include "model/Card.h"
#include "model/CardTemplate.h"
#include "model/Field.h"
#include "model/NoCaseCompare.h"
#include "model/RecordWriter.h"
#include "model/TemplateList.h"
#include "secure/Wipe.h"

namespace cli {

namespace {

// The checks run in this order: UTF-8 decoding, then NUL, then length. The limit counts UTF-16
// code units after decoding, so a character outside the Basic Multilingual Plane uses two of them.
std::u16string CheckedText(const std::string& utf8, size_t limit, const std::string& what) {
    std::u16string text;
    if (!DecodeUtf8(utf8, text))
        throw CliError(kExitUsage, what + " is not UTF-8 text");
    if (text.find(u'\0') != std::u16string::npos)
        throw CliError(kExitUsage, what + " holds a NUL character, which a card cannot keep");
    if (text.size() > limit)
        throw CliError(kExitUsage, what + " is longer than the " + std::to_string(limit) +
                                       " characters a card keeps");
    return text;
}

// Reads the whole file in 4096-byte chunks and retries a read that EINTR interrupted. Both the end
// of the file and a read error close the descriptor and wipe the stack buffer before returning or
// throwing.
std::string ReadNoteFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw CliError(kExitUsage, "cannot read " + path + ": " + std::strerror(errno));
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // errno is saved before close, which may overwrite it, so the message reports the
            // read's own error.
            const int err = errno;
            close(fd);
            secure::Wipe(buffer, sizeof buffer);
            if (n < 0)
                throw CliError(kExitUsage, "cannot read " + path + ": " + std::strerror(err));
            return text;
        }
        // UTF-8 needs at most 3 bytes per UTF-16 unit, so more than 4*kMaxNote+4 bytes always
        // decodes to more units than a note holds. CheckedText refuses such text without the rest
        // of the file being read.
        text.append(buffer, static_cast<size_t>(n));
        // More than any note can hold: refused below without reading on.
        if (text.size() > 4 * Card::kMaxNote + 4)
            break;
    }
    close(fd);
    secure::Wipe(buffer, sizeof buffer);
    return text;
}

}  // namespace

std::u16string FieldText(const std::string& utf8, const std::string& what) {
    return CheckedText(utf8, RecordWriter::kMaxString, what);
}

// A --note given on the command line takes precedence over --note-file. When neither was given the
// result is nullopt, which is different from an empty note.
std::optional<std::u16string> NoteOf(const CommandLine& line) {
    if (line.hasNote)
        return CheckedText(line.note, Card::kMaxNote, "the note");
    if (line.noteFile.empty())
        return std::nullopt;
    std::string text = ReadNoteFile(line.noteFile);
    // The raw file text is wiped on the success path and on every failure path, so a refused note
    // does not stay in memory.
    try {
        std::u16string note = CheckedText(text, Card::kMaxNote, "the note in " + line.noteFile);
        secure::WipeString(text);
        return note;
    } catch (...) {
        secure::WipeString(text);
        throw;
    }
}

// Splits at the last '#'. The suffix counts only if it is one to five digits with no leading zero,
// otherwise the whole text is the name and the occurrence is 1. "PIN#2" gives ("PIN", 2), while
// "A#0", "x#" and "a#b" are returned whole with occurrence 1. Five digits keep stoul from
// overflowing.
std::pair<std::string, size_t> SplitOccurrence(const std::string& text) {
    const size_t hash = text.rfind('#');
    if (hash == std::string::npos || hash + 1 == text.size())
        return {text, 1};
    const std::string digits = text.substr(hash + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0' ||
        digits.size() > 5)
        return {text, 1};
    return {text.substr(0, hash), std::stoul(digits)};
}

// With fields "Mail" and "mail", asking for "mail" occurrence 2 counts one exact match and stops
// at the break. The case-insensitive pass, which would have counted two matches, is never tried.
size_t FieldIndex(const Card& card, const std::string& name, size_t occurrence) {
    const std::u16string wanted = CheckedText(name, RecordWriter::kMaxString, "a field name");
    for (const bool exact : {true, false}) {
        size_t seen = 0;
        for (size_t i = 0; i < card.FieldCount(); ++i) {
            const std::u16string& have = card.FieldAt(i)->Name();
            if ((exact ? have == wanted : CompareNoCase(have, wanted) == 0) && ++seen == occurrence)
                return i;
        }
        if (seen > 0 && exact)
            break;  // the name is there, only not that often
    }
    std::string names;
    for (size_t i = 0; i < card.FieldCount(); ++i)
        names += (i ? ", " : "") + EncodeUtf8(card.FieldAt(i)->Name());
    // The #K suffix appears in the message only when an occurrence above 1 was asked for.
    const std::string which = occurrence > 1 ? name + "#" + std::to_string(occurrence) : name;
    throw CliError(kExitUsage,
                   "the card has no field \"" + which + "\" (its fields: " + names + ")");
}

// An exact match in any of the three lists beats a case-insensitive match in an earlier list. The
// English list is searched, but its names are left out of the error message.
const CardTemplate& FindTemplate(const std::string& name, const TemplateList& stored,
                                 const TemplateList& interface, const TemplateList& english) {
    std::u16string wanted;
    if (!DecodeUtf8(name, wanted))
        throw CliError(kExitUsage, "the template name is not UTF-8 text");
    for (const bool exact : {true, false})
        for (const TemplateList* list : {&stored, &interface, &english})
            for (size_t i = 0; i < list->Count(); ++i) {
                const std::u16string& have = list->At(i)->DisplayName();
                if (exact ? have == wanted : CompareNoCase(have, wanted) == 0)
                    return *list->At(i);
            }
    std::string names;
    for (const TemplateList* list : {&stored, &interface})
        for (size_t i = 0; i < list->Count(); ++i)
            names += (names.empty() ? "" : ", ") + EncodeUtf8(list->At(i)->DisplayName());
    throw CliError(kExitUsage, "no template \"" + name + "\"; the templates are: " + names);
}

}  // namespace cli
