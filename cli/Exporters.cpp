/*
 * Writes the export formats. ExportJson builds the JSON by hand, folder by folder, and hands each
 * card to WriteJsonCard, which uses JsonFieldKind, JsonStamp and JsonAttributes for the values and
 * JsonString for every text. The meta record switches the richer version-2 members on, and the
 * history image adds further members to each card and to the end of the file. ExportCsv makes two
 * passes over the same list: the first sizes the header, and the second writes one row per card
 * through a cell lambda that counts the cells it guards.
 */
#include "cli/Exporters.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "cli/Csv.h"
#include "cli/HistoryExport.h"
#include "cli/Json.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/MetaRecord.h"
#include "model/merge/SafeImage.h"

namespace cli {

// Known kinds come back already quoted. An unknown kind is written as a bare number, for example
// 42 rather than "42", so a reader can tell it apart from a named kind and keep it.
std::string JsonFieldKind(uint16_t kind) {
    switch (kind) {
        case kFieldText:
            return "\"text\"";
        case kFieldNumber:
            return "\"number\"";
        case kFieldPhone:
            return "\"phone\"";
        case kFieldDate:
            return "\"date\"";
        case kFieldSecret:
            return "\"secret\"";
        case kFieldOtpSeed:
            return "\"otp\"";
        default:
            return std::to_string(kind);
    }
}

namespace {

// Spreadsheets take these first characters as the start of a formula.
bool StartsFormula(std::u16string_view text) {
    if (text.empty())
        return false;
    const char16_t c = text.front();
    // Tab and carriage return are guarded as well as the four formula signs, because a spreadsheet
    // can strip them and then read what follows as a formula.
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

}  // namespace

std::string JsonStamp(const Stamp& stamp) {
    char text[32];
    // The clock is cast to 64 bits, so it takes at most 16 hex digits. With the replica's 8
    // digits, the colon and the quotes, the text is 28 bytes with its NUL and fits the 32-byte
    // buffer.
    std::snprintf(text, sizeof text, "\"%016llx:%08x\"",
                  static_cast<unsigned long long>(stamp.clock), stamp.replica);
    return text;
}

std::string JsonAttributes(const FieldAttributes& a, bool withUnknown) {
    // Indexed by the numeric value of a.what. A value past the seven names (7 or more) is written
    // as a bare number instead of a name.
    static const char* const kWhat[] = {"other",       "password",  "pin",        "security-code",
                                        "expiry-date", "user-name", "web-address"};
    const auto what = static_cast<uint8_t>(a.what);
    std::string out = "{\"what\": ";
    out += what < std::size(kWhat) ? std::string("\"") + kWhat[what] + "\"" : std::to_string(what);
    out +=
        std::string(", \"input\": \"") + (a.input == InputMode::kDigits ? "digits" : "text") + "\"";
    if (a.rule) {
        const generator::Rule& r = *a.rule;
        const bool characters = r.mode == generator::Mode::kCharacters;
        const bool passphrase = r.mode == generator::Mode::kPassphrase;
        out += ", \"rule\": {\"mode\": \"";
        // Any mode other than characters or passphrase is written as "pin".
        out += characters ? "characters" : passphrase ? "passphrase" : "pin";
        // The one "length" member takes its number from the mode's own setting: length for
        // characters, words for passphrase, pinLength otherwise.
        out += "\", \"length\": " + std::to_string(characters   ? r.length
                                                   : passphrase ? r.words
                                                                : r.pinLength);
        out += std::string(", \"lower\": ") + (r.lower ? "true" : "false") +
               ", \"upper\": " + (r.upper ? "true" : "false") +
               ", \"digits\": " + (r.digits ? "true" : "false") +
               ", \"symbols\": " + (r.symbols ? "true" : "false") +
               ", \"noLookAlikes\": " + (r.noLookAlikes ? "true" : "false") +
               ", \"capitals\": " + (r.capitals ? "true" : "false") +
               ", \"separator\": " + JsonString(r.separator) +
               ", \"symbolSet\": " + JsonString(r.symbolSet) + "}";
    }
    out += ", \"flags\": " + std::to_string(a.flags);
    // Unknown tags are written only on request and only when there are any, so the plain export
    // never shows an "unknown" member.
    if (withUnknown && !a.unknown.empty()) {
        static const char kHex[] = "0123456789abcdef";
        out += ", \"unknown\": [";
        for (size_t i = 0; i < a.unknown.size(); ++i) {
            out += std::string(i ? ", " : "") + "{\"tag\": " + std::to_string(a.unknown[i].tag) +
                   ", \"bytes\": \"";
            for (uint8_t byte : a.unknown[i].bytes)
                out += {kHex[byte >> 4], kHex[byte & 15]};
            out += "\"}";
        }
        out += "]";
    }
    return out + "}";
}

void WriteJsonCard(std::string& out, const CardBody& body, bool rich, const std::string& pad,
                   const std::string& tail, bool withUnknown) {
    // Members sit two spaces deeper than the card's braces. With pad of 8 that is 10, the indent
    // ExportJson also passes to the history writer.
    const std::string in = pad + "  ";
    out += pad + "{\n" + in + "\"icon\": " + std::to_string(body.icon) + ",\n";
    // The rich members (identity, the four stamps, the next field id, the removed fields) are
    // written only for a version-2 export.
    if (rich) {
        out += in + "\"id\": \"" + body.identity.Hex() + "\",\n";
        out += in + "\"iconStamp\": " + JsonStamp(body.iconStamp) +
               ", \"folderStamp\": " + JsonStamp(body.folderStamp) +
               ", \"layoutStamp\": " + JsonStamp(body.layoutStamp) +
               ", \"noteStamp\": " + JsonStamp(body.note.stamp) + ",\n";
        out += in + "\"nextFieldId\": " + std::to_string(body.nextFieldId) + ",\n";
        out += in + "\"removedFields\": [";
        for (size_t i = 0; i < body.removed.size(); ++i)
            out += std::string(i ? ", " : "") + "{\"id\": " + std::to_string(body.removed[i].id) +
                   ", \"stamp\": " + JsonStamp(body.removed[i].stamp) + "}";
        out += "],\n";
    }
    out += in + "\"fields\": [";
    for (size_t i = 0; i < body.fields.size(); ++i) {
        const FieldState& field = body.fields[i];
        // The first field starts on a new line after "[", and each later one after a comma.
        out += i ? ",\n" : "\n";
        out += in + "  {\"kind\": " + JsonFieldKind(field.type) +
               ", \"name\": " + JsonString(field.name) + ", \"value\": " + JsonString(field.value);
        if (rich)
            out += ", \"id\": " + std::to_string(field.id) +
                   ", \"stamp\": " + JsonStamp(field.stamp) +
                   ", \"attributes\": " + JsonAttributes(field.attributes, withUnknown);
        out += "}";
    }
    // An empty field list closes on the same line as "[]". Otherwise the bracket goes on its own
    // line at the member indent.
    out += body.fields.empty() ? "],\n" : "\n" + in + "],\n";
    // tail lands right after the note value, before the closing newline and brace, so the card's
    // extra members follow the note.
    out += in + "\"note\": " + JsonString(body.note.value) + tail + "\n" + pad + "}";
}

std::string ExportJson(const FolderList& folders, const MetaRecord* meta,
                       const merge::SafeImage* history) {
    std::string out = "{\n  \"format\": \"zafora\",\n  \"version\": ";
    // The meta record alone decides the version: 2 with the lineage line, 1 without.
    out += meta ? "2,\n  \"lineage\": \"" + meta->lineage.Hex() + "\",\n" : "1,\n";
    // History is dropped without meta because JsonRemovedMembers needs the meta record. Without
    // meta the file is the plain version-1 export even when an image is passed.
    if (!meta)
        history = nullptr;
    out += "  \"folders\": [";
    for (size_t f = 0; f < folders.Count(); ++f) {
        const Folder* folder = folders.At(f);
        out += f ? ",\n" : "\n";
        out += "    {\n      \"name\": " + JsonString(folder->Name()) +
               ",\n      \"icon\": " + std::to_string(folder->Icon()) + ",\n";
        if (meta)
            out += "      \"id\": \"" + folder->GetIdentity().Hex() +
                   "\",\n      \"nameStamp\": " + JsonStamp(folder->NameStamp()) + ",\n";
        out += "      \"cards\": [";
        for (size_t c = 0; c < folder->CardCount(); ++c) {
            // The body copy gives both the written values and the identity that the card's history
            // is looked up by.
            const CardBody body = folder->CardAt(c)->ToBody();
            out += c ? ",\n" : "\n";
            WriteJsonCard(out, body, meta != nullptr, std::string(8, ' '),
                          history ? JsonHistoryMember(*history, body.identity, std::string(10, ' '))
                                  : std::string(),
                          history != nullptr);
        }
        // Folders with no cards close as "[]" on one line, in the same way as an empty field list.
        out += folder->CardCount() ? "\n      ]\n    }" : "]\n    }";
    }
    out += folders.Count() ? "\n  ]" : "]";
    // The deleted folders and cards, deletions and card marks follow the folders array, before the
    // final brace.
    if (history)
        out += JsonRemovedMembers(*history, *meta);
    out += "\n}\n";
    return out;
}

CsvExport ExportCsv(const FolderList& folders, bool formulaGuard) {
    CsvExport result;
    // A guarded cell gets its ' before CSV quoting, so "=SUM(A1)" is written as the field
    // '=SUM(A1). Each guarded cell adds one to guardedCells.
    auto cell = [&](std::u16string_view text) {
        if (!formulaGuard || !StartsFormula(text))
            return CsvField(text);
        ++result.guardedCells;
        std::u16string quoted = u"'";
        quoted += text;
        return CsvField(quoted);
    };
    // The first pass finds the widest card: its field count, plus one pair when the note is not
    // empty. For example, 3 fields and a note give 4 pairs, so the header runs up to "Name 4,Value
    // 4".
    size_t pairs = 0;
    for (size_t f = 0; f < folders.Count(); ++f)
        for (size_t c = 0; c < folders.At(f)->CardCount(); ++c) {
            const Card* card = folders.At(f)->CardAt(c);
            pairs = std::max(pairs, card->FieldCount() + (card->Note().empty() ? 0 : 1));
        }
    std::string& out = result.text;
    // Rows of narrower cards simply end early and are not padded with empty cells.
    out = "Folder,Card";
    for (size_t i = 1; i <= pairs; ++i)
        out += ",Name " + std::to_string(i) + ",Value " + std::to_string(i);
    // Lines end with CRLF, for the header and for every row.
    out += "\r\n";
    for (size_t f = 0; f < folders.Count(); ++f) {
        const Folder* folder = folders.At(f);
        for (size_t c = 0; c < folder->CardCount(); ++c) {
            const Card* card = folder->CardAt(c);
            out += cell(folder->Name()) + "," + cell(card->Title());
            for (size_t i = 0; i < card->FieldCount(); ++i)
                out += "," + cell(card->FieldAt(i)->Name()) + "," + cell(card->FieldAt(i)->Value());
            if (!card->Note().empty())
                out += ",Note," + cell(card->Note());
            out += "\r\n";
        }
    }
    return result;
}

}  // namespace cli
