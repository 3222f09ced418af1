// Builds one record body in the layout of model/FORMAT.md. The writer owns
// its growing buffer; Data() stays valid until the next write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class RecordWriter {
public:
    // Strings longer than this are written as their first kMaxString units.
    static constexpr size_t kMaxString = 255;

    // Every write returns false (and writes nothing) when memory runs out.
    bool WriteU16(uint16_t value);
    bool WriteByte(uint8_t value);
    bool WriteU32(uint32_t value);
    bool WriteU64(uint64_t value);
    // Format 3 text: a uint16 count, then the units; false (nothing written)
    // for a text longer than 65535 units, which no caller may cut silently.
    bool WriteText(std::u16string_view text);
    bool WriteBytes(const void* data, size_t count);
    // Count byte, 0xAB when the characters would start at an odd offset, then
    // the characters little-endian; an empty string is the single byte 0.
    bool WriteString(std::u16string_view text);

    // Empties the writer for the next record, keeping its buffer. The old
    // bytes stay in it until overwritten: a caller that wrote secrets wipes
    // Data() for Length() bytes first.
    void Clear() { bytes_.clear(); }

    const uint8_t* Data() const { return bytes_.data(); }
    size_t Length() const { return bytes_.size(); }

private:
    bool Reserve(size_t more);

    std::vector<uint8_t> bytes_;
};
