#include "cli/Exporters.h"

#include <algorithm>

#include "cli/Csv.h"
#include "cli/Json.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"

namespace cli {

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
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

}  // namespace

std::string ExportJson(const FolderList& folders) {
    std::string out = "{\n  \"format\": \"zafora\",\n  \"version\": 1,\n  \"folders\": [";
    for (size_t f = 0; f < folders.Count(); ++f) {
        const Folder* folder = folders.At(f);
        out += f ? ",\n" : "\n";
        out += "    {\n      \"name\": " + JsonString(folder->Name()) +
               ",\n      \"icon\": " + std::to_string(folder->Icon()) + ",\n      \"cards\": [";
        for (size_t c = 0; c < folder->CardCount(); ++c) {
            const Card* card = folder->CardAt(c);
            out += c ? ",\n" : "\n";
            out += "        {\n          \"icon\": " + std::to_string(card->Icon()) +
                   ",\n          \"fields\": [";
            for (size_t i = 0; i < card->FieldCount(); ++i) {
                const Field* field = card->FieldAt(i);
                out += i ? ",\n" : "\n";
                out += "            {\"kind\": " + JsonFieldKind(field->Type()) +
                       ", \"name\": " + JsonString(field->Name()) +
                       ", \"value\": " + JsonString(field->Value()) + "}";
            }
            out += card->FieldCount() ? "\n          ],\n" : "],\n";
            out += "          \"note\": " + JsonString(card->Note()) + "\n        }";
        }
        out += folder->CardCount() ? "\n      ]\n    }" : "]\n    }";
    }
    out += folders.Count() ? "\n  ]\n}\n" : "]\n}\n";
    return out;
}

CsvExport ExportCsv(const FolderList& folders, bool formulaGuard) {
    CsvExport result;
    auto cell = [&](std::u16string_view text) {
        if (!formulaGuard || !StartsFormula(text))
            return CsvField(text);
        ++result.guardedCells;
        std::u16string quoted = u"'";
        quoted += text;
        return CsvField(quoted);
    };
    size_t pairs = 0;
    for (size_t f = 0; f < folders.Count(); ++f)
        for (size_t c = 0; c < folders.At(f)->CardCount(); ++c) {
            const Card* card = folders.At(f)->CardAt(c);
            pairs = std::max(pairs, card->FieldCount() + (card->Note().empty() ? 0 : 1));
        }
    std::string& out = result.text;
    out = "Folder,Card";
    for (size_t i = 1; i <= pairs; ++i)
        out += ",Name " + std::to_string(i) + ",Value " + std::to_string(i);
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
