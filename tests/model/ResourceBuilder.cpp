/*
 * Turns test cards, folders and name lists into resource bytes and registers them as program
 * resources: the builders make blobs for TestResources::Add, Install points the entry table at
 * them, and the destructor unregisters it.
 */
#include "tests/model/ResourceBuilder.h"

#include "model/RecordWriter.h"

std::vector<uint8_t> CardRecordWithId(const TestTemplate& t) {
    RecordWriter w;
    w.WriteU16(t.id);
    w.WriteU16(t.icon);
    w.WriteU16(static_cast<uint16_t>(t.fields.size()));
    for (const auto& [name, value] : t.fields) {
        // Each field starts with a 0 unit before its name and value.
        w.WriteU16(0);
        w.WriteString(name);
        w.WriteString(value);
    }
    return {w.Data(), w.Data() + w.Length()};
}

std::vector<uint8_t> FolderRecordWithId(uint16_t id, const std::u16string& name) {
    RecordWriter w;
    w.WriteU16(id);
    w.WriteU16(0);
    w.WriteString(name);
    return {w.Data(), w.Data() + w.Length()};
}

std::vector<uint8_t> RecordsResource(const std::vector<std::vector<uint8_t>>& records,
                                     size_t padding) {
    // Four header bytes plus padding; with no padding and records of 6 and 4 bytes, offsets are 4,
    // 10 and 14, the table starts at 14 and the result is 20 bytes.
    std::vector<uint8_t> out(4 + padding, 0x00);
    std::vector<uint16_t> offsets;
    for (const auto& r : records) {
        offsets.push_back(static_cast<uint16_t>(out.size()));
        out.insert(out.end(), r.begin(), r.end());
    }
    // The extra end offset closes the last record.
    offsets.push_back(static_cast<uint16_t>(out.size()));
    const uint16_t table = static_cast<uint16_t>(out.size());
    out[0] = table & 0xFF;
    out[1] = table >> 8;
    out[2] = 71;
    for (uint16_t o : offsets) {
        out.push_back(o & 0xFF);
        out.push_back(o >> 8);
    }
    return out;
}

std::vector<uint8_t> NamesResource(const std::vector<std::u16string>& names) {
    std::vector<uint8_t> out;
    auto unit = [&](uint16_t u) {
        out.push_back(u & 0xFF);
        out.push_back(u >> 8);
    };
    for (const auto& n : names) {
        for (char16_t c : n)
            unit(c);
        // Each name is closed by a 0 unit and a unit of 1; a lone 0 after the last name ends the
        // list.
        unit(0);
        unit(1);
    }
    unit(0);
    return out;
}

void TestResources::Add(const char16_t* typeName, uint16_t typeId, uint16_t id,
                        std::vector<uint8_t> data) {
    blobs_.push_back(std::move(data));
    entries_.push_back({typeName, typeId, id, nullptr, 0});
}

void TestResources::Install() {
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Pointers are taken only here, so an Add after Install leaves the new entry unregistered
        // until Install is called again.
        entries_[i].data = blobs_[i].data();
        entries_[i].size = static_cast<uint32_t>(blobs_[i].size());
    }
    platform::RegisterProgramResources(entries_.data(), entries_.size());
}

TestResources::~TestResources() {
    platform::RegisterProgramResources(nullptr, 0);
}
