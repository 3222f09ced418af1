// Builds "RECORDS" and template-name resources in memory for tests, and
// registers them as the program's resources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/Resources.h"

struct TestTemplate {
    uint16_t id;
    uint16_t icon;
    std::vector<std::pair<std::u16string, std::u16string>> fields;  // name, value
};

// A card record body preceded by its id.
std::vector<uint8_t> CardRecordWithId(const TestTemplate& t);
std::vector<uint8_t> FolderRecordWithId(uint16_t id, const std::u16string& name);
// padding: extra bytes after the header so that records start at odd offsets.
std::vector<uint8_t> RecordsResource(const std::vector<std::vector<uint8_t>>& records,
                                     size_t padding = 0);
std::vector<uint8_t> NamesResource(const std::vector<std::u16string>& names);

// Keeps the blobs alive and installs them as the program's resources.
class TestResources {
public:
    TestResources() = default;
    TestResources(const TestResources&) = delete;
    TestResources& operator=(const TestResources&) = delete;
    // Takes the table away from the program module again.
    ~TestResources();
    void Add(const char16_t* typeName, uint16_t typeId, uint16_t id, std::vector<uint8_t> data);
    void Install();

private:
    std::vector<std::vector<uint8_t>> blobs_;
    std::vector<platform::ResourceEntry> entries_;
};
