// What `export` writes: every folder and card of the list, in its order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FolderList;
struct MetaRecord;

namespace cli {

// Lossless: folders (name, icon), cards (icon, every field's kind, name and
// value, the note). ReadZaforaJson reads it back.
// Version 1 for a safe of the earlier format; version 2, with the lineage,
// identities, stamps, field ids and attributes, when meta is given (a safe
// of the current format).
std::string ExportJson(const FolderList& folders, const MetaRecord* meta = nullptr);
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
