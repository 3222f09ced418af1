// Reads the fields of one record body: little-endian 16-bit values and
// counted UTF-16 strings whose characters start at an even offset of the
// record (the layout is in model/FORMAT.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class RecordReader {
public:
    // An empty reader (size 0); fill it with Assign or through Data().
    RecordReader() = default;
    // A zero-filled buffer of the given size, owned by the reader.
    explicit RecordReader(size_t size);
    // A copy of the given bytes; the caller keeps its own.
    RecordReader(const void* data, size_t size);

    void Assign(const void* data, size_t size);

    // Each read fails without moving the position when the record ends first.
    bool ReadU8(uint8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadU64(uint64_t& value);
    // A uint16 count, then that many UTF-16 units (format 3; no alignment).
    bool ReadText(std::u16string& text);
    // Count byte, alignment byte when the characters would start at an odd
    // offset (skipped whatever its value), then the characters.
    bool ReadString(std::u16string& text);
    // The same into a caller buffer of 256 code units, NUL-terminated.
    bool ReadStringInto(char16_t (&buffer)[256]);
    bool ReadBytes(void* destination, size_t count);
    // Fails unless position < Size().
    bool SetPosition(size_t position);

    size_t Position() const { return position_; }
    size_t Remaining() const { return buffer_.size() - position_; }
    size_t Size() const { return buffer_.size(); }
    uint8_t* Data() { return buffer_.data(); }
    const uint8_t* Data() const { return buffer_.data(); }

private:
    std::vector<uint8_t> buffer_;
    size_t position_ = 0;
};
