// Card templates and sample records: their readable source and the two
// binary resources made from it ("RECORDS" and the template-name list).
//
// Source (UTF-8), one block per record:
//   header 71                       the unread second word of "RECORDS"
//   template <icon> <display name>  a template (record id 0)
//   card <id> <icon>                a sample card
//   folder <id> <name>              a sample folder (icon 0)
//     <type> <field name> [= <value>]   a field of the record above;
//                                       type: text, number, phone, date
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

struct FieldSource {
    uint16_t type = 0;
    std::u16string name;
    std::u16string value;
};

struct RecordSource {
    enum Kind { kTemplate, kCard, kFolder } kind = kTemplate;
    uint16_t id = 0;
    uint16_t icon = 0;
    std::u16string name;  // template display name or folder name
    std::vector<FieldSource> fields;
};

struct RecordFile {
    uint16_t header = 0;
    std::vector<RecordSource> records;
};

RecordFile ParseRecordFile(const std::string& path);
// The "RECORDS" resource: table offset, header word, records, offset table.
std::vector<uint8_t> EncodeRecords(const RecordFile& file);
// The template names, each followed by icon + 1, ended by an empty name.
std::vector<uint8_t> EncodeTemplateNames(const RecordFile& file);

}  // namespace rescomp
