// What `export` writes: every folder and card of the list, in its order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FolderList;
struct CardBody;
struct FieldAttributes;
struct MetaRecord;
struct Stamp;
namespace merge {
struct SafeImage;
}

namespace cli {

// Lossless: folders (name, icon), cards (icon, every field's kind, name and
// value, the note). ReadZaforaJson reads it back.
// Version 1 for a safe of the earlier format; version 2, with the lineage,
// identities, stamps, field ids and attributes, when meta is given (a safe
// of the current format). With history (the safe's image, for a safe of the
// current format) each card also carries its history, and the file the
// deleted folders and cards, the deletions record and the card marks of the
// meta record: members a reader of the plain file may ignore, which leave
// the version at 2. Without it the output is the plain export.
std::string ExportJson(const FolderList& folders, const MetaRecord* meta = nullptr,
                       const merge::SafeImage* history = nullptr);
// One card object as ExportJson writes it, its braces indented by pad; rich:
// with identity, stamps, field ids and attributes. tail: further members,
// each starting with ",\n". withUnknown: see JsonAttributes.
void WriteJsonCard(std::string& out, const CardBody& body, bool rich, const std::string& pad,
                   const std::string& tail, bool withUnknown = false);
// "clock:replica" in 16 and 8 hexadecimal digits, quoted.
std::string JsonStamp(const Stamp& stamp);
// withUnknown (the export with history, which round-trips exactly): also
// the attributes of tags this build does not know, as "unknown"; the plain
// export keeps its layout and leaves them out.
std::string JsonAttributes(const FieldAttributes& attributes, bool withUnknown = false);
// A field kind as the JSON writers name it: "text", "number", "phone" or
// "date" (quoted), or the number of a kind the program does not know.
std::string JsonFieldKind(uint16_t kind);
struct CsvExport {
    std::string text;
    size_t guardedCells = 0;  // cells that were given a leading '
};
// For spreadsheets: a header row, then one row per card: folder, card, then
// each field's name and value, the note last as a pair named "Note". With
// formulaGuard, a cell that a spreadsheet would run as a formula (it begins
// with = + - @, a tab or a carriage return) gets a leading ', which
// spreadsheets show as text: a card's value must never become a formula that
// sends its neighbours away.
CsvExport ExportCsv(const FolderList& folders, bool formulaGuard);

}  // namespace cli
