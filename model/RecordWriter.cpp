#include "model/RecordWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {
constexpr size_t kGrowStep = 512;
constexpr uint8_t kAlignmentByte = 0xAB;

// Appends value little-endian; the room is reserved already.
template <typename T>
void PutLittle(std::vector<uint8_t>& bytes, T value) {
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Appends UTF-16 units little-endian, in one copy on a little-endian host;
// the room is reserved already.
void PutUnits(std::vector<uint8_t>& bytes, const char16_t* units, size_t count) {
    const size_t at = bytes.size();
    bytes.resize(at + 2 * count);
    if constexpr (std::endian::native == std::endian::little) {
        if (count != 0)
            std::memcpy(bytes.data() + at, units, 2 * count);
    } else {
        for (size_t i = 0; i < count; ++i) {
            bytes[at + 2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
            bytes[at + 2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
        }
    }
}
}  // namespace

bool RecordWriter::Reserve(size_t more) {
    const size_t needed = bytes_.size() + more;
    if (needed <= bytes_.capacity())
        return true;
    // Doubling: a large body (a long note, a sync bundle's payload) costs
    // O(n) copies, not O(n^2).
    const size_t rounded = (needed + kGrowStep - 1) / kGrowStep * kGrowStep;
    try {
        bytes_.reserve(std::max(rounded, 2 * bytes_.capacity()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool RecordWriter::WriteU16(uint16_t value) {
    if (!Reserve(2))
        return false;
    PutLittle(bytes_, value);
    return true;
}

bool RecordWriter::WriteByte(uint8_t value) {
    if (!Reserve(1))
        return false;
    bytes_.push_back(value);
    return true;
}

bool RecordWriter::WriteU32(uint32_t value) {
    if (!Reserve(4))
        return false;
    PutLittle(bytes_, value);
    return true;
}

bool RecordWriter::WriteU64(uint64_t value) {
    if (!Reserve(8))
        return false;
    PutLittle(bytes_, value);
    return true;
}

bool RecordWriter::WriteText(std::u16string_view text) {
    if (text.size() > 0xFFFF || !Reserve(2 + 2 * text.size()))
        return false;
    PutLittle(bytes_, static_cast<uint16_t>(text.size()));
    PutUnits(bytes_, text.data(), text.size());
    return true;
}

bool RecordWriter::WriteBytes(const void* data, size_t count) {
    if (!Reserve(count))
        return false;
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
    return true;
}

bool RecordWriter::WriteString(std::u16string_view text) {
    size_t count = text.size() < kMaxString ? text.size() : kMaxString;
    // Never keep half of a surrogate pair at the cut.
    if (count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF)
        --count;
    const bool align = count > 0 && (bytes_.size() & 1) == 0;
    if (!Reserve(1 + (align ? 1 : 0) + 2 * count))
        return false;
    bytes_.push_back(static_cast<uint8_t>(count));
    if (align)
        bytes_.push_back(kAlignmentByte);
    PutUnits(bytes_, text.data(), count);
    return true;
}
