// A loaded module: a list of resources. Either a view of a compiled-in table
// (the program) or the parsed contents of a module file, which it owns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/Resources.h"

namespace platform {

class Module {
public:
    // A view of a static table.
    Module(const ResourceEntry* table, size_t count);
    // Parses a module file image (platform/resources/FORMAT.md); null when
    // the image is damaged.
    static Module* FromImage(std::vector<uint8_t> image);

    HRSRC Find(LPCTSTR name, LPCTSTR type) const;
    void Reset(const ResourceEntry* table, size_t count);

private:
    Module() = default;

    std::vector<uint8_t> image_;
    std::vector<std::u16string> typeNames_;
    std::vector<ResourceEntry> owned_;
    const ResourceEntry* table_ = nullptr;
    size_t count_ = 0;
};

}  // namespace platform
