/*
 * Module finds resources by integer id and type in a table of ResourceEntry records. The table is
 * either borrowed from the caller or built by FromImage from a module file image that the module
 * keeps. FromImage parses the image into owned_ and typeNames_, then points table_ at owned_, so
 * each entry's data and typeName point into buffers the module owns. Find scans table_ in order.
 */
#include "platform/resources/Module.h"

#include <cstring>

#include "platform/resources/ResourceCursor.h"

namespace platform {
namespace {

constexpr char kMagic[4] = {'Z', 'F', 'R', 'M'};
constexpr uint16_t kVersion = 1;

bool SameText(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// Only integer names can match. A string type matches only an entry with that typeName, compared
// unit by unit, and an integer type matches only an entry whose typeName is null.
bool Matches(const ResourceEntry& e, LPCTSTR name, LPCTSTR type) {
    if (IS_INTRESOURCE(name) && e.id != reinterpret_cast<uintptr_t>(name))
        return false;
    if (!IS_INTRESOURCE(name))
        return false;  // string ids are not used
    if (IS_INTRESOURCE(type))
        return !e.typeName && e.typeId == reinterpret_cast<uintptr_t>(type);
    return e.typeName && SameText(e.typeName, type);
}

}  // namespace

Module::Module(const ResourceEntry* table, size_t count) : table_(table), count_(count) {}

void Module::Reset(const ResourceEntry* table, size_t count) {
    table_ = table;
    count_ = count;
}

Module* Module::FromImage(std::vector<uint8_t> image) {
    // The header is the four magic bytes, a 16-bit version and a 16-bit count, so an image under 8
    // bytes cannot hold it.
    if (image.size() < 8 || std::memcmp(image.data(), kMagic, 4) != 0)
        return nullptr;
    auto* module = new Module();
    module->image_ = std::move(image);
    ResourceCursor in(module->image_.data(), module->image_.size());
    uint32_t magic = 0;
    in.U32(magic);  // checked above
    uint16_t version = 0, count = 0;
    bool ok = in.U16(version) && version == kVersion && in.U16(count);
    module->typeNames_.reserve(count);
    module->owned_.reserve(count);
    for (uint16_t i = 0; ok && i < count; ++i) {
        uint16_t typeId = 0, id = 0, nameLength = 0;
        uint32_t offset = 0, size = 0;
        ok = in.U16(typeId) && in.U16(id) && in.U32(offset) && in.U32(size) && in.U16(nameLength);
        if (!ok)
            break;
        std::u16string name;
        for (uint16_t k = 0; ok && k < nameLength; ++k) {
            uint16_t unit = 0;
            ok = in.U16(unit) && unit != 0;  // type names carry no NUL
            name.push_back(static_cast<char16_t>(unit));
        }
        // The check uses a subtraction so offset plus size cannot overflow: for a 100-byte image,
        // offset 90 with size 20 fails because 20 exceeds the 10 bytes left.
        if (!ok || offset > module->image_.size() || size > module->image_.size() - offset) {
            ok = false;
            break;
        }
        module->typeNames_.push_back(std::move(name));
        module->owned_.push_back({nullptr, typeId, id, module->image_.data() + offset, size});
    }
    if (!ok) {
        delete module;
        return nullptr;
    }
    // Names are pointed at only now: the vector no longer reallocates.
    for (size_t i = 0; i < module->owned_.size(); ++i)
        if (!module->typeNames_[i].empty())
            module->owned_[i].typeName = module->typeNames_[i].c_str();
    // An empty name leaves typeName null, which Matches reads as an integer type. table_ and
    // count_ move to the owned entries only after the whole image parsed.
    module->table_ = module->owned_.data();
    module->count_ = module->owned_.size();
    return module;
}

HRSRC Module::Find(LPCTSTR name, LPCTSTR type) const {
    if (!type)
        return nullptr;
    // Entries are tried in table order, so of two entries with the same type and id the first
    // wins.
    for (size_t i = 0; i < count_; ++i)
        if (Matches(table_[i], name, type))
            return &table_[i];
    return nullptr;
}

}  // namespace platform
