/*
 * Parses a source of folders, cards and templates and encodes it into a binary record block and a
 * template name list. ParseRecordFile reads unindented lines as header, template, card or folder
 * entries, and indented lines as fields of the last card or template. EncodeRecords places the
 * records one after another behind a 4-byte head, then writes a table of 16-bit offsets.
 * EncodeTemplateNames lists only the templates. Each text is limited to 255 UTF-16 units because
 * PutString stores its length in one byte.
 */
#include "tools/rescomp/RecordSources.h"

#include <map>

#include "tools/rescomp/SourceText.h"

namespace rescomp {
namespace {

// The limit follows from the single length byte written by PutString.
constexpr size_t kMaxString = 255;

// Little-endian: the low byte comes first.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Alignment counts from the record's first byte, so records may lie at odd
// offsets of the resource.
void PutString(std::vector<uint8_t>& record, const std::u16string& text) {
    // When the length byte leaves the record at an odd size, a pad byte is added so the characters
    // start at an even offset. Example: after the 4 bytes of id and icon, the length byte sits at
    // 4, a pad goes at 5, and the characters start at 6. Empty text gets no pad.
    record.push_back(static_cast<uint8_t>(text.size()));
    if (!text.empty() && (record.size() & 1) != 0)
        record.push_back(0xAB);
    for (char16_t c : text)
        PutU16(record, c);
}

// Maps the field type word to its stored code and rejects any other word.
uint16_t FieldType(const SourceLine& line, const std::string& word) {
    static const std::map<std::string, uint16_t> types = {
        {"text", 0}, {"number", 1}, {"phone", 2}, {"date", 3}};
    const auto it = types.find(word);
    if (it == types.end())
        throw SourceError(line, "unknown field type " + word);
    return it->second;
}

// Reports bad UTF-8 against this line. The limit counts UTF-16 units, so a character outside the
// BMP counts as two.
std::u16string Text(const SourceLine& line, const std::string& utf8) {
    std::u16string text;
    try {
        text = Utf8ToUtf16(utf8);
    } catch (const SourceError&) {
        throw SourceError(line, "malformed UTF-8");
    }
    if (text.size() > kMaxString)
        throw SourceError(line, "text longer than 255 characters");
    return text;
}

// "<word> <rest>" split at the first run of blanks.
std::pair<std::string, std::string> Head(const std::string& text) {
    const std::string t = Trim(text);
    const size_t blank = t.find_first_of(" \t");
    if (blank == std::string::npos)
        return {t, {}};
    return {t.substr(0, blank), Trim(t.substr(blank))};
}

}  // namespace

RecordFile ParseRecordFile(const std::string& path) {
    RecordFile file;
    for (const SourceLine& line : ReadSourceLines(path)) {
        const bool indented = line.text[0] == ' ' || line.text[0] == '\t';
        auto [word, rest] = Head(line.text);
        if (indented) {
            // Fields are accepted only under a card or a template. A field before any record or
            // under a folder is an error.
            if (file.records.empty() || file.records.back().kind == RecordSource::kFolder)
                throw SourceError(line, "field outside a card or template");
            FieldSource field;
            field.type = FieldType(line, word);
            // Without " = ", find returns npos, so the whole rest becomes the name and the value
            // stays empty.
            const size_t eq = rest.find(" = ");
            field.name = Text(line, Trim(rest.substr(0, eq)));
            if (eq != std::string::npos)
                field.value = Text(line, Trim(rest.substr(eq + 3)));
            if (field.name.empty())
                throw SourceError(line, "field without a name");
            file.records.back().fields.push_back(std::move(field));
            continue;
        }
        RecordSource record;
        if (word == "header") {
            // The header line adds no record. If header appears more than once, the last value
            // wins.
            file.header = static_cast<uint16_t>(ParseNumber(line, rest));
            continue;
        } else if (word == "template") {
            auto [icon, name] = Head(rest);
            record.kind = RecordSource::kTemplate;
            record.icon = static_cast<uint16_t>(ParseNumber(line, icon));
            record.name = Text(line, name);
            if (record.name.empty())
                throw SourceError(line, "template without a name");
        } else if (word == "card") {
            // A card takes exactly two numbers and no name. Its contents come only from its
            // fields.
            const auto numbers = Words(rest);
            if (numbers.size() != 2)
                throw SourceError(line, "expected: card <id> <icon>");
            record.kind = RecordSource::kCard;
            record.id = static_cast<uint16_t>(ParseNumber(line, numbers[0]));
            record.icon = static_cast<uint16_t>(ParseNumber(line, numbers[1]));
        } else if (word == "folder") {
            auto [id, name] = Head(rest);
            record.kind = RecordSource::kFolder;
            record.id = static_cast<uint16_t>(ParseNumber(line, id));
            // A folder name may be empty; only templates are checked for a name.
            record.name = Text(line, name);
        } else {
            throw SourceError(line, "unknown entry " + word);
        }
        file.records.push_back(std::move(record));
    }
    return file;
}

// Layout: a 2-byte offset of the table, the 2-byte header, the records, then one offset per record
// plus an end offset, so record i spans offsets[i] to offsets[i+1]. Example: a single folder named
// "Hi" sits at 4 and takes 10 bytes (id, icon, length, pad, 4 bytes of text). The table at 14 then
// holds 4 and 14, for 18 bytes in all.
std::vector<uint8_t> EncodeRecords(const RecordFile& file) {
    std::vector<uint8_t> out(4, 0);
    std::vector<uint16_t> offsets;
    for (const RecordSource& r : file.records) {
        std::vector<uint8_t> record;
        PutU16(record, r.id);
        PutU16(record, r.icon);
        if (r.kind == RecordSource::kFolder) {
            PutString(record, r.name);
        } else {
            PutU16(record, static_cast<uint16_t>(r.fields.size()));
            for (const FieldSource& f : r.fields) {
                PutU16(record, f.type);
                PutString(record, f.name);
                PutString(record, f.value);
            }
        }
        offsets.push_back(static_cast<uint16_t>(out.size()));
        out.insert(out.end(), record.begin(), record.end());
    }
    // The end offset lets the last record's size be found like every other record's.
    offsets.push_back(static_cast<uint16_t>(out.size()));
    // The limit includes the table, so the whole block stays within what 16-bit offsets can
    // address.
    if (out.size() + 2 * offsets.size() > 0xFFFF)
        throw SourceError("records exceed 64 KB");
    const uint16_t table = static_cast<uint16_t>(out.size());
    out[0] = static_cast<uint8_t>(table & 0xFF);
    out[1] = static_cast<uint8_t>(table >> 8);
    out[2] = static_cast<uint8_t>(file.header & 0xFF);
    out[3] = static_cast<uint8_t>(file.header >> 8);
    for (uint16_t o : offsets)
        PutU16(out, o);
    return out;
}

// For each template in file order: its name in UTF-16, a zero word, then its icon plus one (icon 0
// is written as 1). A final zero word ends the list.
std::vector<uint8_t> EncodeTemplateNames(const RecordFile& file) {
    std::vector<uint8_t> out;
    for (const RecordSource& r : file.records) {
        if (r.kind != RecordSource::kTemplate)
            continue;
        for (char16_t c : r.name)
            PutU16(out, c);
        PutU16(out, 0);
        PutU16(out, static_cast<uint16_t>(r.icon + 1));
    }
    PutU16(out, 0);
    return out;
}

}  // namespace rescomp
